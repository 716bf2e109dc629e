# `cmake --install`: the kilnpack program, and the tool library as the CMake package fernhollow-tools.
include(CMakePackageConfigHelpers)

set(FERNHOLLOW_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/fernhollow-tools")

install(TARGETS kilnpack RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS fernhollow_tools
  EXPORT fernhollow-tools-targets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/fernhollow-tools")
install(EXPORT fernhollow-tools-targets
  NAMESPACE fernhollow::
  DESTINATION "${FERNHOLLOW_CMAKE_DIR}")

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
  DESTINATION "${FERNHOLLOW_CMAKE_DIR}")
