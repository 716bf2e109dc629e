# What describes kilnpack outside its help, written at build time from the command definition itself and
# from the program's own account of its checks and exit statuses (program_story.hpp, which the program
# follows), so that it cannot drift from the help or the program: the man page and the bash, zsh and fish
# completions.
if(CMAKE_CROSSCOMPILING)
  return()  # the writer could not run on this machine, and none of these serve the target platform
endif()

# The writers, from a command's outline; also used by a test fixture.
add_library(kilnpack_docs_writers STATIC src/bin/kilnpack/completion.cpp src/bin/kilnpack/man_page.cpp)
target_link_libraries(kilnpack_docs_writers PUBLIC kilnpack_frontend)
fernhollow_warnings(kilnpack_docs_writers)

add_executable(kilnpack_docs src/bin/kilnpack/docs_main.cpp)
target_link_libraries(kilnpack_docs PRIVATE kilnpack_docs_writers)
fernhollow_warnings(kilnpack_docs)

set(KILNPACK_DOCS_DIR "${CMAKE_CURRENT_BINARY_DIR}/docs")
set(KILNPACK_DOCS
  "${KILNPACK_DOCS_DIR}/kilnpack.1"
  "${KILNPACK_DOCS_DIR}/kilnpack.bash"
  "${KILNPACK_DOCS_DIR}/_kilnpack"
  "${KILNPACK_DOCS_DIR}/kilnpack.fish")
add_custom_command(
  OUTPUT ${KILNPACK_DOCS}
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KILNPACK_DOCS_DIR}"
  COMMAND kilnpack_docs "${KILNPACK_DOCS_DIR}"
  DEPENDS kilnpack_docs
  COMMENT "Writing the kilnpack man page and shell completions"
  VERBATIM)
add_custom_target(kilnpack_docs_files ALL DEPENDS ${KILNPACK_DOCS})

fernhollow_compressed("${KILNPACK_DOCS_DIR}/kilnpack.1" man_page_gz)
add_custom_target(kilnpack_man_page ALL DEPENDS "${man_page_gz}")
install(FILES "${man_page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
install(FILES "${KILNPACK_DOCS_DIR}/kilnpack.bash"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME kilnpack COMPONENT program)
install(FILES "${KILNPACK_DOCS_DIR}/_kilnpack"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/site-functions" COMPONENT program)
install(FILES "${KILNPACK_DOCS_DIR}/kilnpack.fish"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" COMPONENT program)
