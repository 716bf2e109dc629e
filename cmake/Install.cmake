# `cmake --install`: two components. "program": kilnpack and its README (and, where built, the man page
# and shell completions: Docs.cmake). "development": the tool library as the CMake package
# fernhollow-tools. On Windows the program sits at the top of the install, as a user unpacks it.
include(CMakePackageConfigHelpers)

set(FERNHOLLOW_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/fernhollow-tools")
if(WIN32)
  set(program_dir .)
  set(readme_dir .)
else()
  set(program_dir "${CMAKE_INSTALL_BINDIR}")
  set(readme_dir "${CMAKE_INSTALL_DOCDIR}")
endif()

install(TARGETS kilnpack RUNTIME DESTINATION "${program_dir}" COMPONENT program)
install(FILES README.md DESTINATION "${readme_dir}" COMPONENT program)

install(TARGETS fernhollow_tools
  EXPORT fernhollow-tools-targets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/fernhollow-tools" COMPONENT development)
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
