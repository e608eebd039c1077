# Runs gsys-run on one script in a fresh folder and checks its exit status,
# its standard output (against a file or a pattern) and, optionally, a
# pattern that must appear in gsys.log or on standard error.
#   -DRUNNER= -DSCRIPT= -DFOLDER= -DSTATUS= [-DEXPECTED_FILE=] [-DOUTPUT=] [-DLOG=] [-DSTDERR=]
#   [-DNO_LOG=1] [-DARGS=a;b]
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${RUNNER} --data ${FOLDER} ${SCRIPT} ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout:\n${output}\nstderr:\n${errors}")
endif()
if(DEFINED EXPECTED_FILE)
  file(READ ${EXPECTED_FILE} expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs\n--- got:\n${output}--- expected:\n${expected}")
  endif()
endif()
if(DEFINED OUTPUT AND NOT output MATCHES "${OUTPUT}")
  message(FATAL_ERROR "output does not match '${OUTPUT}':\n${output}\nstderr:\n${errors}")
endif()
if(DEFINED LOG)
  file(READ ${FOLDER}/gsys.log log)
  if(NOT log MATCHES "${LOG}")
    message(FATAL_ERROR "gsys.log does not match '${LOG}':\n${log}")
  endif()
endif()
if(DEFINED STDERR AND NOT errors MATCHES "${STDERR}")
  message(FATAL_ERROR "standard error does not match '${STDERR}':\n${errors}")
endif()
if(DEFINED NO_LOG AND EXISTS ${FOLDER}/gsys.log)
  file(READ ${FOLDER}/gsys.log log)
  message(FATAL_ERROR "unexpected gsys.log:\n${log}")
endif()
