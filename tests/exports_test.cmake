# Fails unless every symbol that LIBRARY exports belongs to CMyBook: its
# members, its vtable and its typeinfo. An ELF library's dynamic symbols are
# listed with nm; a DLL's export table with OBJDUMP -p, demangled with
# CXXFILT. Usage: cmake -DLIBRARY=<file> [-DOBJDUMP=<objdump> -DCXXFILT=<c++filt>] -P this file.
if(OBJDUMP)
  include(${CMAKE_CURRENT_LIST_DIR}/pe_exports.cmake)
  mybook_pe_exports(${OBJDUMP} ${LIBRARY} entries)
  list(JOIN entries "\n" mangled)
  set(names_file ${CMAKE_CURRENT_BINARY_DIR}/exports_test_names.txt)
  file(WRITE ${names_file} "${mangled}\n")
  # Export names carry no leading underscore to strip.
  execute_process(COMMAND ${CXXFILT} --no-strip-underscore INPUT_FILE ${names_file}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  file(REMOVE ${names_file})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CXXFILT} failed")
  endif()
else()
  execute_process(COMMAND nm -D --defined-only --demangle ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
endif()
string(REPLACE "\n" ";" lines "${symbols}")
if(NOT OBJDUMP)
  list(TRANSFORM lines REPLACE "^[0-9a-fA-F]* +[A-Za-z] +" "")  # nm's address and kind
endif()
set(count 0)
foreach(name IN LISTS lines)
  if(name STREQUAL "")
    continue()
  endif()
  if(NOT name MATCHES "^CMyBook::" AND NOT name MATCHES "^(vtable|typeinfo|typeinfo name) for CMyBook$")
    message(FATAL_ERROR "exported symbol that is not CMyBook's: ${name}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no symbols exported")
endif()
message(STATUS "${count} symbols, all CMyBook's")
