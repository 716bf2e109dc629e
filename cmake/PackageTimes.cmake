# Run by cpack between staging the install and packaging it: every staged file and folder takes the time
# SOURCE_DATE_EPOCH gives (CPackProject.cmake), so that the archive records no build time.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(staged)
  execute_process(COMMAND touch --no-dereference --date "@$ENV{SOURCE_DATE_EPOCH}" ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()
