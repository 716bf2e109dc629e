# Packages people install, made by CPack from the install components (Install.cmake): from a Linux
# build two Debian packages, kilnpack and libfernhollow-tools-dev; from a Windows one a .zip of
# kilnpack.exe and kilndat.exe, the README and LICENSE. Binaries are stripped; each package has its SHA-256 beside it.
# Two builds of one commit give the same bytes: timestamps come from SOURCE_DATE_EPOCH, which is the
# last commit's time (CPackProject.cmake.in).
set(CPACK_PACKAGE_NAME fernhollow-tools)
set(CPACK_PACKAGE_VENDOR "fernhollow contributors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

configure_file(cmake/CPackProject.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/CPackProject.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/CPackProject.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/PackageStaging.cmake")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)  # unpacks into a folder of its own
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_PACKAGE_FILE_NAME "kilnpack-${PROJECT_VERSION}-windows-x86_64")  # also the folder inside
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program development)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>_<architecture>.deb
  set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebMemberModes.cmake")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FERNHOLLOW_MAINTAINER}")
  # Each package's description begins with its own synopsis. CPack puts the project's summary in front
  # of a component's description unless that summary is CPack's own default, which no package shows.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
  # Both take over from the single package of earlier builds, which held the files of both.
  set(CPACK_DEBIAN_PACKAGE_CONFLICTS fernhollow-tools)
  set(CPACK_DEBIAN_PACKAGE_REPLACES fernhollow-tools)

  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "${FERNHOLLOW_PROGRAM_PACKAGE}")
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)  # Depends: what the programs link against, by dpkg-shlibdeps
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "DAT to QPX converter front end, and a DAT archive inspector
kilnpack reads a converter command line (the DAT archives of a game client,
each under an optional namespace, and the QPX archive to write) into a
conversion request, checks it against the filesystem, reads each input's
directory as the converter will, and prints the request.
.
kilndat shows what a DAT archive is and holds, verifies it through (every
file read, the free list, blocks claimed twice), compares two archives file
by file, and extracts files: textures as PNG pictures, sounds as WAV files.
It also draws a cell archive's world as one map.
.
This package holds both programs, their manual pages, and their completions
for bash, zsh and fish.")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "${FERNHOLLOW_DEVELOPMENT_PACKAGE}")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS zlib1g-dev)  # the DAT reader inflates with zlib
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "g++ (>= 4:12), cmake (>= 3.25), pkgconf | pkg-config")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "tool library of the DAT to QPX converter: request, errors, DAT reader
The tool library of the DAT to QPX archive converter: the conversion request
(archive profiles, inputs with their namespaces, the output path, the boot
landblock) and the errors shared with the conversion engine, with their
one-line diagnostic form and the sentences people read (C++20); the reader
of the game client's DAT archives (C++23); and the kilnpack front end as a
library (C++23), to put its command line in front of a conversion engine.
.
This package holds the headers (<fernhollow-tools/options.hpp>,
<fernhollow-tools/errors.hpp>, <fernhollow-tools/dat.hpp>,
<fernhollow-tools/kilnpack.hpp>), the static libraries, the CMake package
fernhollow-tools and the pkg-config files fernhollow-tools.pc and
fernhollow-dat.pc.")
endif()

include(CPack)
