# Run by cpack after it has made the packages: cpack writes each member of a .deb (debian-binary,
# control.tar.gz, data.tar.gz) with the mode its own file had, which the creator's umask narrows, so
# that the bytes would depend on who built them. Each member's mode becomes 100644, as dpkg-deb writes it.
# CPack 3.25 has no setting for these modes (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION is for the
# files inside control.tar, SOURCE_DATE_EPOCH for the times), hence this patch, after the fact.
# An ar archive: "!<arch>\n", then per member a 60-byte header (its mode at byte 40, its size at 48)
# and the member, padded to an even length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  set(offset 8)
  while(offset LESS size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${offset} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none" sh "${package}" ${mode_at}
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
