# Starts the program against an update library without DoUpdate: the loader must refuse it before
# any library starts and before the program's own code runs.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${STUB_DIR} QT_QPA_PLATFORM=offscreen ${PROGRAM}
  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output TIMEOUT 60)
if(result EQUAL 0 OR result MATCHES "timeout")
  message(FATAL_ERROR "the program started against the library without DoUpdate (${result})")
endif()
if(NOT errors MATCHES "undefined symbol: DoUpdate")
  message(FATAL_ERROR "the loader did not name the missing DoUpdate: ${errors}")
endif()
if(errors MATCHES "was started")
  message(FATAL_ERROR "the loader started the libraries before it found DoUpdate missing")
endif()
