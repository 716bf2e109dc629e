# The project's warning set. Warnings become errors where CMAKE_COMPILE_WARNING_AS_ERROR says so (the
# presets that check the code); `cmake --compile-no-warning-as-error` turns that off for one build.
function(fernhollow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
endfunction()

# The tests write records from specifications by designated initializers that leave most fields to their
# defaults, which is the point of a specification: g++ 12 and clang 19 warn of each field left out, so that
# one warning is off in the targets that write them (and in no code that ships). Called after
# fernhollow_warnings(), whose -Wextra would turn it on again.
function(fernhollow_partial_designated_initializers target)
  target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
endfunction()
