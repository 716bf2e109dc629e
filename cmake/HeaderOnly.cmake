# find_package for a header-only package.
# - <package>_INCLUDE_DIR, where set, is the folder that holds the package's headers: a package unpacked
#   elsewhere than it was built for may still name its original place (Debian's doctest names /usr).
# - A cross build sees only the package's own header folder, linked into the build tree: the package's
#   CMake files name /usr/include, where the build machine's C library headers would shadow those of
#   the target.
macro(fernhollow_find_header_only package target header_folder)
  if(CMAKE_CROSSCOMPILING)
    find_package(${package} ${ARGN} REQUIRED CONFIG NO_CMAKE_FIND_ROOT_PATH)
  else()
    find_package(${package} ${ARGN} REQUIRED CONFIG)
  endif()
  if(${package}_INCLUDE_DIR)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${${package}_INCLUDE_DIR}")
  endif()
  get_target_property(_fernhollow_include ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(CMAKE_CROSSCOMPILING)
    set(_fernhollow_narrowed "${CMAKE_BINARY_DIR}/header-only/${package}")
    file(MAKE_DIRECTORY "${_fernhollow_narrowed}")
    file(CREATE_LINK "${_fernhollow_include}/${header_folder}" "${_fernhollow_narrowed}/${header_folder}" SYMBOLIC)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_fernhollow_narrowed}")
    set(_fernhollow_include "${_fernhollow_narrowed}")
  endif()
  message(STATUS "${package} ${${package}_VERSION}, headers from ${_fernhollow_include}")
endmacro()
