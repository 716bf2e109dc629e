# cmake -P: install the build into a scratch prefix, then build the consumer against it twice, through
# the CMake package and through pkg-config on a plain compiler command line, and run both.
foreach(var BUILD_DIR CONSUMER_DIR WORK_DIR CXX_COMPILER GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "failed (${status}): ${shown}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
file(GLOB_RECURSE pc_files "${prefix}/*/fernhollow-tools.pc")
foreach(installed bin/kilnpack include/fernhollow-tools/options.hpp include/fernhollow-tools/errors.hpp
                  share/man/man1/kilnpack.1.gz share/bash-completion/completions/kilnpack
                  share/zsh/site-functions/_kilnpack share/fish/vendor_completions.d/kilnpack.fish
                  share/doc/kilnpack/copyright share/doc/libfernhollow-tools-dev/copyright)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "the install lacks ${installed}")
  endif()
endforeach()
if(NOT pc_files)
  message(FATAL_ERROR "the install lacks fernhollow-tools.pc")
endif()

separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")

get_filename_component(pc_dir "${pc_files}" DIRECTORY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}" pkg-config --cflags --libs fernhollow-tools
  OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run("${CXX_COMPILER}" ${flags} -std=c++23 "${CONSUMER_DIR}/main.cpp" ${pc_flags} -o "${WORK_DIR}/consumer-pkg-config")
run("${WORK_DIR}/consumer-pkg-config")
