# Run by cpack between staging the install and packaging it, so that a package records nothing of when
# it was made: every staged file and folder takes the time SOURCE_DATE_EPOCH gives (CPackProject.cmake).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(staged)
  execute_process(COMMAND touch --no-dereference --date "@$ENV{SOURCE_DATE_EPOCH}" ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()
