# Runs `nm -D --defined-only` on MODULE and fails unless the defined dynamic symbols are
# exactly the module's five exports.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line ${lines})
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected DllMain fltFreeData fltInfo fltLoad fltSave)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "the module exports [${names}], expected [${expected}]")
endif()
message(STATUS "exports: ${names}")
