# kilnpack.1, written by help2man from the program's own --help and --version.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(WARNING "help2man not found: the kilnpack man page is not built")
  return()
endif()

set(KILNPACK_MANPAGE "${CMAKE_CURRENT_BINARY_DIR}/kilnpack.1")
add_custom_command(
  OUTPUT "${KILNPACK_MANPAGE}"
  COMMAND "${HELP2MAN_EXECUTABLE}" --no-info --no-discard-stderr
          --include "${CMAKE_CURRENT_SOURCE_DIR}/doc/kilnpack.h2m"
          --output "${KILNPACK_MANPAGE}" "$<TARGET_FILE:kilnpack>"
  DEPENDS kilnpack "${CMAKE_CURRENT_SOURCE_DIR}/doc/kilnpack.h2m"
  COMMENT "Generating the kilnpack man page"
  VERBATIM)
add_custom_target(kilnpack_manpage ALL DEPENDS "${KILNPACK_MANPAGE}")
install(FILES "${KILNPACK_MANPAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
