# What describes each program outside its help, written at build time from its command definition and from
# the program's own account of its checks and exit statuses, so that it cannot drift from the help or the
# program: the man page and the bash, zsh and fish completions.
if(CMAKE_CROSSCOMPILING)
  return()  # the writers could not run on this machine, and none of these serve the target platform
endif()

# The writers, from a command's outline; also used by a test fixture.
add_library(fernhollow_docs_writers STATIC src/cli/completion_bash.cpp src/cli/completion_fish.cpp
  src/cli/completion_parts.cpp src/cli/completion_zsh.cpp src/cli/docs_files.cpp src/cli/man_page.cpp)
fernhollow_layer(fernhollow_docs_writers PUBLIC CLI)
target_link_libraries(fernhollow_docs_writers PUBLIC fernhollow::tools)
fernhollow_warnings(fernhollow_docs_writers)
fernhollow_unity(fernhollow_docs_writers)

set(FERNHOLLOW_DOCS_DIR "${CMAKE_CURRENT_BINARY_DIR}/docs")

# fernhollow_docs(<program> <its library>): <program>_docs writes them into docs/, and they are installed.
function(fernhollow_docs program library)
  add_executable(${program}_docs src/bin/${program}/docs_main.cpp)
  target_link_libraries(${program}_docs PRIVATE fernhollow_docs_writers ${library})
  fernhollow_warnings(${program}_docs)

  set(folder "${FERNHOLLOW_DOCS_DIR}")
  set(docs "${folder}/${program}.1" "${folder}/${program}.bash" "${folder}/_${program}" "${folder}/${program}.fish")
  add_custom_command(
    OUTPUT ${docs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
    COMMAND ${program}_docs "${folder}"
    DEPENDS ${program}_docs
    COMMENT "Writing the ${program} man page and shell completions"
    VERBATIM)
  add_custom_target(${program}_docs_files ALL DEPENDS ${docs})

  fernhollow_compressed("${folder}/${program}.1" man_page_gz)
  add_custom_target(${program}_man_page ALL DEPENDS "${man_page_gz}")
  install(FILES "${man_page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
  install(FILES "${folder}/${program}.bash"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME ${program} COMPONENT program)
  install(FILES "${folder}/_${program}" DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/site-functions" COMPONENT program)
  install(FILES "${folder}/${program}.fish"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" COMPONENT program)
endfunction()

fernhollow_docs(kilnpack kilnpack_frontend)
fernhollow_docs(kilndat kilndat_program)
