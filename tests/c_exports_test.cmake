# Fails unless LIBRARY (libmybook_c.so or mybook_c.dll) exports exactly the
# functions that HEADER (include/mybook.h) declares, and DEF (mybook_c.def)
# lists the same. An ELF library's dynamic symbols are read with nm, a
# DLL's export table with OBJDUMP -p.
# Usage: cmake -DLIBRARY=<file> -DHEADER=<mybook.h> -DDEF=<mybook_c.def>
#        [-DOBJDUMP=<objdump>] -P this file.
cmake_policy(SET CMP0007 NEW)
file(READ ${HEADER} header)
string(REGEX MATCHALL "MYBOOK_C_CALL[ \n]+mybook_[a-z0-9_]+\\(" declared "${header}")
list(TRANSFORM declared REPLACE "^MYBOOK_C_CALL[ \n]+" "")
list(TRANSFORM declared REPLACE "\\($" "")

file(STRINGS ${DEF} listed REGEX "^[ \t]+mybook_")
list(TRANSFORM listed STRIP)

if(OBJDUMP)
  include(${CMAKE_CURRENT_LIST_DIR}/pe_exports.cmake)
  mybook_pe_exports(${OBJDUMP} ${LIBRARY} exported)
else()
  execute_process(COMMAND nm -D --defined-only ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" exported "${symbols}")
  list(FILTER exported EXCLUDE REGEX "^$")
  list(TRANSFORM exported REPLACE "^[0-9a-fA-F]* +[A-Za-z] +" "")
endif()

foreach(set declared listed exported)
  list(SORT ${set})
endforeach()
list(LENGTH declared count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} functions found in ${HEADER}")
endif()
if(NOT listed STREQUAL declared)
  message(FATAL_ERROR "${DEF} lists\n  ${listed}\nbut ${HEADER} declares\n  ${declared}")
endif()
if(NOT exported STREQUAL declared)
  set(extra ${exported})
  list(REMOVE_ITEM extra ${declared})
  set(missing ${declared})
  list(REMOVE_ITEM missing ${exported})
  message(FATAL_ERROR "${LIBRARY}: exported beyond the header: ${extra}; "
                      "declared but not exported: ${missing}")
endif()
message(STATUS "${count} functions, exactly the header's")
