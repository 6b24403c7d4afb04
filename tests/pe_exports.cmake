# The names of a DLL's export table, as OBJDUMP -p lists them, for the
# export tests: mybook_pe_exports(OBJDUMP LIBRARY OUT) sets OUT to the list.
function(mybook_pe_exports objdump library out)
  execute_process(COMMAND ${objdump} -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${library}")
  endif()
  # The names of the export table: "[   n] name" lines after its heading.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  list(TRANSFORM entries REPLACE "^\\[ *[0-9]+\\] " "")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()
