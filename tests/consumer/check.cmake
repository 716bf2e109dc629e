# cmake -P: install the build into a scratch prefix, then build programs of an engine's kind against it:
# through the CMake package (the tool library's user as C++20, an engine behind the kilnpack front end, a
# user of the DAT reader, the README's examples), and through pkg-config on a plain compiler command line
# (the tool library's user as C++20, the DAT reader's as C++23); run each, on archives dat_samples writes.
foreach(var BUILD_DIR VERSION CONSUMER_DIR WORK_DIR CXX_COMPILER GENERATOR README DAT_SAMPLES)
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

# block_after(<text> <heading> <fence> <out_var>): the first fenced block of that kind after the heading
function(block_after text heading fence out_var)
  string(FIND "${text}" "${heading}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the README has no ${heading}")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "\n```${fence}\n" at)
  string(LENGTH "\n```${fence}\n" fence_length)
  math(EXPR at "${at} + ${fence_length}")
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "\n```" end)
  string(SUBSTRING "${text}" 0 ${end} block)
  set(${out_var} "${block}\n" PARENT_SCOPE)
endfunction()

# expect_run(<status> <standard output> <standard error> <program> [arguments...]): either stream IGNORE
function(expect_run status expected_out expected_err)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  list(JOIN ARGN " " shown)
  if(NOT got_status STREQUAL status
     OR NOT (expected_out STREQUAL "IGNORE" OR got_out STREQUAL expected_out)
     OR NOT (expected_err STREQUAL "IGNORE" OR got_err STREQUAL expected_err))
    message(FATAL_ERROR "${shown}: expected status ${status}, output [${expected_out}], errors [${expected_err}];\n"
                        "got status ${got_status}, output [${got_out}], errors [${got_err}]")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
file(GLOB_RECURSE pc_files "${prefix}/*/fernhollow-tools.pc")
foreach(installed bin/kilnpack include/fernhollow-tools/options.hpp include/fernhollow-tools/errors.hpp
                  include/fernhollow-tools/kilnpack.hpp include/fernhollow-tools/dat.hpp
                  share/man/man1/kilnpack.1.gz share/bash-completion/completions/kilnpack
                  share/zsh/site-functions/_kilnpack share/fish/vendor_completions.d/kilnpack.fish
                  share/doc/kilnpack/copyright share/doc/libfernhollow-tools-dev/copyright)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "the install lacks ${installed}")
  endif()
endforeach()
file(GLOB_RECURSE private_headers "${prefix}/include/*/escape.hpp" "${prefix}/include/*/matching.hpp" "${prefix}/include/CLI/*")
if(NOT pc_files OR private_headers)
  message(FATAL_ERROR "the install lacks fernhollow-tools.pc, or holds private headers: ${private_headers}")
endif()

file(READ "${README}" readme)
block_after("${readme}" "\n## Using the library" "cpp" example)
block_after("${readme}" "\n## Using the library" "text" example_output)
file(WRITE "${WORK_DIR}/readme_example.cpp" "${example}")
block_after("${readme}" "\n### Reading the client's archives" "cpp" reader_example)
block_after("${readme}" "\n### Reading the client's archives" "text" reader_output)
file(WRITE "${WORK_DIR}/readme_reader.cpp" "${reader_example}")

separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DFERNHOLLOW_TOOLS_VERSION=${VERSION}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}"
    "-DEXAMPLE=${WORK_DIR}/readme_example.cpp"
    "-DREADER_EXAMPLE=${WORK_DIR}/readme_reader.cpp")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")
expect_run(0 "${example_output}" "" "${WORK_DIR}/build/readme_example")
run("${DAT_SAMPLES}" "${WORK_DIR}")
expect_run(0 "${reader_output}" "" "${WORK_DIR}/build/readme_reader" client_cell_1.dat)
expect_run(0 "portal: 21 files, 12905 bytes, iteration 2072\ncell: 9 files, 3421 bytes, iteration 982\n" ""
           "${WORK_DIR}/build/reader" portal.dat client_cell_1.dat)

# The engine behind the front end: called once with a valid request; its error, or an exception that
# escapes it, is one line, escaped, and status 1; a rejected command line or an input that is no archive
# never reaches it.
set(engine "${WORK_DIR}/build/engine")
file(WRITE "${WORK_DIR}/notes.txt" "${readme}")
expect_run(0 "engine: 1 input(s) into out.qpx as Boot\n" "" "${engine}" portal.dat out.qpx --profile boot)
expect_run(1 "engine: 1 input(s) into fail.qpx as Full\n" "error: cannot derive an asset: no palette\n"
           "${engine}" portal.dat fail.qpx)
expect_run(1 "engine: 1 input(s) into control.qpx as Full\n" "error: a\\u{1b}[2J\\nb\n"
           "${engine}" portal.dat control.qpx)
expect_run(1 "engine: 1 input(s) into damaged.qpx as Full\n"
           "error: cannot read file 0x00000007: the archive is damaged: node\\u{1b}]0;title\\u{07}\\nloops\n"
           "${engine}" portal.dat damaged.qpx)
expect_run(1 "engine: 1 input(s) into throw.qpx as Full\n" "error: out of \\u{1b}[31mmemory\\n\n"
           "${engine}" portal.dat throw.qpx)
expect_run(1 "engine: 1 input(s) into throw-anything.qpx as Full\n" "error: unknown error\n"
           "${engine}" portal.dat throw-anything.qpx)
expect_run(2 "" "IGNORE" "${engine}" portal.dat)
expect_run(1 "" "error: cannot read input \"missing.dat\": No such file or directory\n" "${engine}" missing.dat out.qpx)
expect_run(1 "" "error: input \"notes.txt\" is not a DAT archive: no archive signature at offset 0x140\n"
           "${engine}" notes.txt out.qpx)

get_filename_component(pc_dir "${pc_files}" DIRECTORY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}" pkg-config --cflags --libs fernhollow-tools
  OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run("${CXX_COMPILER}" ${flags} -std=c++20 "${CONSUMER_DIR}/main.cpp" ${pc_flags} -o "${WORK_DIR}/consumer-pkg-config")
run("${WORK_DIR}/consumer-pkg-config")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}" pkg-config --cflags --libs fernhollow-dat
  OUTPUT_VARIABLE dat_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(dat_flags UNIX_COMMAND "${dat_flags}")
run("${CXX_COMPILER}" ${flags} -std=c++23 "${CONSUMER_DIR}/reader.cpp" ${dat_flags} -o "${WORK_DIR}/reader-pkg-config")
expect_run(0 "cell: 9 files, 3421 bytes, iteration 982\n" "" "${WORK_DIR}/reader-pkg-config" client_cell_1.dat)
