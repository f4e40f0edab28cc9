# Builds each probe target and fails unless every one stops because the
# higher layer's header cannot be found (any other error is a broken probe).
foreach(probe IN LISTS PROBES)
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "${target}: the upward include of ${header} built")
  endif()
  # GCC says "HEADER: No such file", clang "'HEADER' file not found".
  string(FIND "${out}${err}" "${header}: No such file" gcc_says)
  string(FIND "${out}${err}" "'${header}' file not found" clang_says)
  if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
    message(FATAL_ERROR "${target}: failed for another reason than ${header}:\n${out}${err}")
  endif()
  message(STATUS "${target}: ${header} is out of reach")
endforeach()
