# The project's warning set. Warnings become errors where CMAKE_COMPILE_WARNING_AS_ERROR says so (the
# presets that check the code); `cmake --compile-no-warning-as-error` turns that off for one build.
function(fernhollow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
endfunction()

# The tests write records from specifications by designated initializers that leave fields to their
# defaults: g++ 12 warns of each such field though its default member initializer gives it (no later
# release does), so that one warning is off in the targets that write them.
function(fernhollow_partial_designated_initializers target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  endif()
endfunction()
