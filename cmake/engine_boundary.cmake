# The boundary between the engine and the platform layer, kept by the compiler: every source file
# of an engine folder is compiled with engine/forbidden.h forced in first, so that reaching the
# system around platform/ (files, clock, environment, sleeps, other programs) fails the build.
set(NVQ_ENGINE_FORBIDDEN_HEADER ${PROJECT_SOURCE_DIR}/engine/forbidden.h)
set(NVQ_ENGINE_BOUNDARY_OPTIONS "SHELL:-include ${NVQ_ENGINE_FORBIDDEN_HEADER}")

# Adds the engine folder `dir` (when it has been started) with the forced header. Targets take a
# folder's compile options when it is added, so the option is set for that call only: platform/,
# tests/, tools/, bench/ and fuzz/ never see it.
function(nvq_engine_subdirectory dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    return()
  endif()
  get_directory_property(saved COMPILE_OPTIONS)
  add_compile_options(${NVQ_ENGINE_BOUNDARY_OPTIONS})
  add_subdirectory(${dir})
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved}")
endfunction()
