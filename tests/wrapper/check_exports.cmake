# Fails unless the dynamic symbols MODULE defines are exactly EXPECTED (names
# separated by commas, in any order), as NM lists them:
# cmake -DNM=... -DMODULE=... -DEXPECTED=a,b -P this.
string(REPLACE "," ";" EXPECTED "${EXPECTED}")
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(defined "")
foreach(line ${lines})
  # "<address> <type> <name>"; a versioned name carries "@..." after it.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ @]+)")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT defined)
list(SORT EXPECTED)
if(NOT defined STREQUAL EXPECTED)
  message(FATAL_ERROR "${MODULE} defines [${defined}], not [${EXPECTED}]")
endif()
message(STATUS "exports: ${defined}")
