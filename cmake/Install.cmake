# `cmake --install`: two components, which are also the two Debian packages (Package.cmake).
# - program (kilnpack): the programs kilnpack and kilndat, their man pages and shell completions (Docs.cmake), its README.
# - development (libfernhollow-tools-dev): the headers, included as <fernhollow-tools/options.hpp>, the
#   static libraries (fernhollow::tools, the DAT reader as fernhollow::dat, the readers of what the files
#   hold as fernhollow::contents, and the front end as fernhollow::kilnpack), the CMake package
#   fernhollow-tools and the pkg-config files fernhollow-tools.pc, fernhollow-dat.pc and fernhollow-contents.pc.
# Each has a documentation folder of its own package's name, with the licence as Debian's
# machine-readable copyright file and the changelog. On Windows the programs, the README and LICENSE sit
# at the top of the install, as a user unpacks them.
include(CMakePackageConfigHelpers)

set(FERNHOLLOW_PROGRAM_PACKAGE kilnpack)
set(FERNHOLLOW_DEVELOPMENT_PACKAGE libfernhollow-tools-dev)
set(FERNHOLLOW_MAINTAINER "fernhollow contributors <maintainers@fernhollow.invalid>"
  CACHE STRING "Maintainer of the packages, as name and address")
set(FERNHOLLOW_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/fernhollow-tools")

# <file>.gz beside <file>, as Debian ships documents: the most compression, no name or time inside.
function(fernhollow_compressed file out_var)
  find_program(FERNHOLLOW_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND "${FERNHOLLOW_GZIP}" -9 --no-name --keep --force "${file}"
    DEPENDS "${file}"
    VERBATIM)
  set(${out_var} "${file}.gz" PARENT_SCOPE)
endfunction()

if(WIN32)
  install(TARGETS kilnpack kilndat RUNTIME DESTINATION . COMPONENT program)
  install(FILES README.md LICENSE DESTINATION . COMPONENT program)
  # kilndat.exe carries libdeflate, whose licence asks that its notice go with it.
  install(FILES "${LIBDEFLATE_INCLUDE_DIR}/../share/doc/libdeflate/COPYING" DESTINATION . RENAME LICENSE.libdeflate
    COMPONENT program)
  return()
endif()

install(TARGETS kilnpack kilndat RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)

# The licence as Debian's machine-readable copyright file, its text taken from LICENSE.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n(.*)$" "\\1" licence_text "${licence}")
string(REGEX REPLACE "\n+$" "" licence_text "${licence_text}")
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright" CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${FERNHOLLOW_MAINTAINER}

Files: *
Copyright: ${copyright_holders}
License: Expat

License: Expat
 ${licence_text}
")
configure_file(packaging/changelog.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog" @ONLY)
fernhollow_compressed("${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog" changelog_gz)
add_custom_target(fernhollow_changelog ALL DEPENDS "${changelog_gz}")

foreach(component IN ITEMS program development)
  string(TOUPPER "${component}" upper)
  set(doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${FERNHOLLOW_${upper}_PACKAGE}")
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright" "${changelog_gz}"
    DESTINATION "${doc_dir}" COMPONENT ${component})
endforeach()
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${FERNHOLLOW_PROGRAM_PACKAGE}"
  COMPONENT program)

install(TARGETS fernhollow_tools fernhollow_dat fernhollow_contents kilnpack_frontend
  EXPORT fernhollow-tools-targets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
install(EXPORT fernhollow-tools-targets
  NAMESPACE fernhollow::
  DESTINATION "${FERNHOLLOW_CMAKE_DIR}"
  COMPONENT development)
configure_package_config_file(
  "${CMAKE_CURRENT_SOURCE_DIR}/cmake/fernhollow-tools-config.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/fernhollow-tools-config.cmake"
  INSTALL_DESTINATION "${FERNHOLLOW_CMAKE_DIR}")
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/fernhollow-tools-config-version.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/fernhollow-tools-config.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/fernhollow-tools-config-version.cmake"
  DESTINATION "${FERNHOLLOW_CMAKE_DIR}"
  COMPONENT development)

# pkg-config: the prefix is found from where the file lies (${pcfiledir}), so that an install into any
# prefix, or a package unpacked anywhere, names its own headers and library.
file(RELATIVE_PATH pc_to_prefix "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
set(FERNHOLLOW_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
# fernhollow_pkg_config(<library> <description> <required packages>)
function(fernhollow_pkg_config pc_name pc_description pc_requires)
  configure_file(cmake/fernhollow.pc.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/${pc_name}.pc" @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/${pc_name}.pc"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT development)
endfunction()
fernhollow_pkg_config(fernhollow-tools "Conversion request and error types of the DAT to QPX archive converter (C++20)" "")
fernhollow_pkg_config(fernhollow-dat "The DAT reader of the DAT to QPX archive converter (C++23)" "fernhollow-tools zlib")
fernhollow_pkg_config(fernhollow-contents
  "The readers of what the DAT archives' files hold: pictures, sounds, the land (C++23)" "fernhollow-tools")
