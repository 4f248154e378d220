# What the targets' own lists are written with.

find_program(PYTHON python3 REQUIRED)
find_path(KVO_UNICODE_DIR Unihan_Variants.txt.bz2 PATHS /usr/share/unicode
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Sets `result` to every source file in and below `folder`.
function(kvo_sources result folder)
  cmake_path(ABSOLUTE_PATH folder NORMALIZE)
  string(REGEX REPLACE "/$" "" folder "${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources MATCHES "[.]cpp")
    set(sources "${PROJECT_BINARY_DIR}/empty.cpp")
    file(CONFIGURE OUTPUT "${sources}" CONTENT "")
  endif()
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Runs `script` UNICODE_DIR OUTPUT at build time, so that the sources of `target` can include the
# tables that it writes as "`name`". Scripts import tools/unicode_data.py to read the Unicode files.
function(kvo_generate_tables target script name)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/generated")
  cmake_path(ABSOLUTE_PATH script)
  file(MAKE_DIRECTORY "${folder}")
  add_custom_command(
    OUTPUT "${folder}/${name}"
    COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${PROJECT_SOURCE_DIR}/tools"
            "${PYTHON}" -B "${script}" "${KVO_UNICODE_DIR}" "${folder}/${name}"
    DEPENDS "${script}" "${PROJECT_SOURCE_DIR}/tools/unicode_data.py"
    COMMENT "Generating ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${folder}/${name}")
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()

# Lets `target` include the header-only library that `header` ("folder/name") belongs to. Only that
# folder is linked into the build tree: a cross compiler must not see the build machine's others.
function(kvo_use_header_library target header)
  cmake_path(GET header PARENT_PATH folder)
  find_path(KVO_${folder}_ROOT "${header}" PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(links "${PROJECT_BINARY_DIR}/third_party")
  file(MAKE_DIRECTORY "${links}")
  file(CREATE_LINK "${KVO_${folder}_ROOT}/${folder}" "${links}/${folder}" SYMBOLIC)
  target_include_directories(${target} SYSTEM PUBLIC "$<BUILD_INTERFACE:${links}>")
endfunction()
