# Checks that the shared library exports DoUpdate and nothing else.
execute_process(COMMAND ${NM} --dynamic --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exports)
foreach(line IN LISTS lines)
  # "0000000000005d70 T DoUpdate"
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z] .+)$")
    message(FATAL_ERROR "cannot read the line '${line}'")
  endif()
  list(APPEND exports "${CMAKE_MATCH_1}")
endforeach()
if(NOT exports STREQUAL "T DoUpdate")
  message(FATAL_ERROR "expected the one export 'T DoUpdate', found: ${exports}")
endif()
