# Run by cpack between staging the install and packaging it, so that a package records nothing of when
# or by whom it was made: every staged file and folder takes the time SOURCE_DATE_EPOCH gives
# (CPackProject.cmake), and every folder the mode 755, which the creator's umask would otherwise narrow.
# CMake 3.25's own CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS cannot do this: it makes folders through
# mkdir, which the umask narrows all the same (drwxr-x--- under umask 027).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders)
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
if(folders)
  file(CHMOD ${folders} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
if(staged)
  execute_process(COMMAND touch --no-dereference --date "@$ENV{SOURCE_DATE_EPOCH}" ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()
