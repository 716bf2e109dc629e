# The project's warning set; errors too where FERNHOLLOW_WERROR asks for it.
function(fernhollow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  if(FERNHOLLOW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
