# What ships is reproducible: the same source gives the same bytes whatever folder it is built in, and
# whenever. The build machine's paths are mapped out of the objects (the build folder last, since it
# lies inside the source folder and the last matching map wins); Windows programs carry no link time.
# Packages take their timestamps from SOURCE_DATE_EPOCH (Package.cmake); compressed documents store
# neither a name nor a time (Docs.cmake).
option(FERNHOLLOW_REPRODUCIBLE "Map build paths out of the objects and stamp no link time" OFF)

if(FERNHOLLOW_REPRODUCIBLE)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
  if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
  endif()
endif()
