# Runs a test script on a fresh copy of a built sample game tree:
#   cmake -DRUNNER= -DTREE= -DSCRIPT= -DFOLDER= -P SampleTest.cmake
# Passes when the script ends with status 0 after printing "sample ok" and
# the game's start and close left no gsys.log and no memleaks.log.
if(NOT EXISTS ${TREE}/cfg.ini)
  message(FATAL_ERROR "the sample tree ${TREE} is not built (target sample_tree)")
endif()
file(REMOVE_RECURSE ${FOLDER})
file(COPY ${TREE}/ DESTINATION ${FOLDER})
file(REMOVE ${FOLDER}/gsys.log)
execute_process(COMMAND ${RUNNER} --data ${FOLDER} ${SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "sample ok")
  message(FATAL_ERROR "exit status ${status}\nstdout:\n${output}\nstderr:\n${errors}")
endif()
if(EXISTS ${FOLDER}/gsys.log)
  file(READ ${FOLDER}/gsys.log log)
  message(FATAL_ERROR "unexpected gsys.log:\n${log}")
endif()
if(EXISTS ${FOLDER}/memleaks.log)
  file(READ ${FOLDER}/memleaks.log leaks)
  message(FATAL_ERROR "blocks left allocated at exit:\n${leaks}")
endif()
