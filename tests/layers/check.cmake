# Builds each probe, a file that includes a header its layer may not, and expects the compile to fail with
# that header's own words: -DBUILD_DIR=<build folder> -DPROBES=<target>=<words>;...
foreach(probe IN LISTS PROBES)
  string(REPLACE "=" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 words)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(status EQUAL 0)
    message(FATAL_ERROR "${target} compiled, though it includes a header its layer may not")
  endif()
  string(FIND "${output}" "${words}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${target} failed, but not for the layer's words \"${words}\":\n${output}")
  endif()
  message(STATUS "${target}: refused, as it should be")
endforeach()
