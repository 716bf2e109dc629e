# The project's warning set. Warnings become errors where CMAKE_COMPILE_WARNING_AS_ERROR says so (the
# presets that check the code); `cmake --compile-no-warning-as-error` turns that off for one build.
function(fernhollow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
endfunction()
