# How everything is compiled and where it goes.

set(KVO_SANITIZERS "" CACHE STRING "What to pass to -fsanitize=, such as address,undefined")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# Line tables are enough for stack traces and profiles, and cost little build time.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")
# What the tests execute is counted line by line, so the code is only lightly optimised. Several
# threads run the same code, so the counts are updated atomically, lest a race leave one below zero.
set(CMAKE_CXX_FLAGS_COVERAGE "-O1 -g1 -DNDEBUG --coverage -fprofile-update=atomic")
add_link_options($<$<CONFIG:Coverage>:--coverage>)

add_compile_options(-Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports overlapping copies inside std::string's operator+ where there are none.
  add_compile_options(-Wno-restrict)
endif()

# Relevance values are stored, so every build has to round them alike.
add_compile_options(-ffp-contract=off)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(KVO_SANITIZERS)
  add_compile_options(-fsanitize=${KVO_SANITIZERS} -fno-sanitize-recover=all)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The sanitizers' instrumentation makes GCC see uninitialised reads inside the standard
    # library's own templates (std::function within std::regex) where there are none.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=${KVO_SANITIZERS})
elseif(NOT WIN32)
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-undefined")
endif()

if(WIN32)
  # A library is NAME.dll and needs none of the compiler's own libraries beside it.
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
  add_link_options(-static)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Callers align the stack to four bytes only, and look exports up by their plain names.
    add_compile_options(-mstackrealign)
    add_link_options(LINKER:--add-stdcall-alias)
  endif()
endif()

# Relative paths let several checkouts share their cached objects.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${CCACHE}")
endif()

find_package(Threads REQUIRED)
