# Our own code builds without warnings.
function(nvq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports overlapping copies inside std::string at -O2 that cannot happen (its bug
    # 105329); the warning is off so that real warnings stay errors in CI.
    target_compile_options(${target} PRIVATE -Wshadow=local -Wno-restrict)
  endif()
  if(NVQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
