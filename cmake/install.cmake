# What `cmake --install` gives a host: the three headers, the engine with its kernel and kit, the
# kvo program, and a CMake package, so that find_package(kvosearch) offers kvosearch::kvosearch.

set(package_dir lib/cmake/kvosearch)
if(NOT WIN32)
  # Each finds the libraries that it needs beside it, wherever the prefix is moved.
  set_target_properties(jxrkit kvokernel kvosearch PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(kvo PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
endif()

install(TARGETS jxrkit kvokernel kvosearch EXPORT kvosearch_targets
        RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
install(TARGETS kvo RUNTIME DESTINATION bin)
install(FILES include/jxrkit.h include/kvokernel.h include/kvosearch.h DESTINATION include)
install(EXPORT kvosearch_targets NAMESPACE kvosearch:: DESTINATION ${package_dir}
        FILE kvosearchTargets.cmake)

file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/kvosearchConfig.cmake" CONTENT [[
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/kvosearchTargets.cmake")
]] @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/kvosearchConfig.cmake" DESTINATION ${package_dir})
