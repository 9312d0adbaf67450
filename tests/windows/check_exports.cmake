# Fails unless the module's export table holds exactly DllMain @1, fltInfo @100, fltLoad @101,
# fltSave @102 and fltFreeData @103, by those names.
# usage: cmake -DOBJDUMP=i686-w64-mingw32-objdump -DMODULE=dgnfilter.dll -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()

# The lines of the "[Ordinal/Name Pointer] Table": "[ index] name", the ordinal being the
# index plus the table's ordinal base.
string(REGEX MATCH "Export Address Table -- Ordinal Base ([0-9]+)" base_line "${dump}")
if(NOT base_line)
  message(FATAL_ERROR "${MODULE} has no export table")
endif()
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${names}")

set(found "")
foreach(entry ${entries})
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" _ "${entry}")
  math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
  list(APPEND found "${CMAKE_MATCH_2}@${ordinal}")
endforeach()
list(SORT found)
set(wanted "DllMain@1;fltFreeData@103;fltInfo@100;fltLoad@101;fltSave@102")
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "exports of ${MODULE}:\n  found  ${found}\n  wanted ${wanted}")
endif()
message(STATUS "exports of ${MODULE}: ${found}")
