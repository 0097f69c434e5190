# Our own code builds without warnings.
function(nvq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter)
  if(NVQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
