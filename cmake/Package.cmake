# Packages people install, made by CPack from an install: a Debian package from a Linux build, a .zip of
# kilnpack.exe and the README from a Windows one.
set(CPACK_PACKAGE_NAME fernhollow-tools)
set(CPACK_PACKAGE_VENDOR "fernhollow contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kilnpack, the DAT to QPX converter's front end, and its tool library")
set(CPACK_PACKAGE_DESCRIPTION
  "kilnpack reads a converter command line (DAT archives, optionally namespaced, and the QPX archive to\
 write) into a conversion request, checks it against the filesystem and prints it. The tool library's\
 request and error types come with it, as headers, a static library and the CMake package\
 fernhollow-tools.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)  # unpacks into a folder of its own
  set(CPACK_COMPONENTS_ALL program)  # kilnpack.exe and the README
  set(CPACK_PACKAGE_FILE_NAME "kilnpack-${PROJECT_VERSION}-windows-x86_64")  # also the folder inside
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "fernhollow contributors")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: what kilnpack is linked against, as dpkg-shlibdeps reads it
  # The library and its CMake package serve C++23 projects built with g++ 12 or later and CMake 3.25.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++ (>= 4:12), cmake (>= 3.25)")
endif()

include(CPack)
