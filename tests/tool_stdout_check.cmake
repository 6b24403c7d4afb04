# Runs the booktool program (through the build's emulator, when there is
# one) and compares what it shows with a reference file of the tool's tests,
# byte for byte: "status: N\n--- stdout\n" OUT "--- stderr\n" ERR.
# Usage: cmake -DTOOL=... -DEMULATOR=... -DARGS=a|b -DINPUT=file|-
#              -DEXPECTED=file -P tool_stdout_check.cmake
string(REPLACE "|" ";" ARGS "${ARGS}")
set(input_option)
if(NOT INPUT STREQUAL "-")
  set(input_option INPUT_FILE ${INPUT})
endif()
get_filename_component(work ${EXPECTED} NAME_WE)
set(work "${CMAKE_CURRENT_BINARY_DIR}/tool_stdout_${work}")  # the test's directory
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS}
  ${input_option}
  OUTPUT_FILE ${work}.out
  ERROR_FILE ${work}.err
  RESULT_VARIABLE status)
file(READ ${work}.out out HEX)
file(READ ${work}.err err HEX)
file(READ ${EXPECTED} expected HEX)
string(HEX "status: ${status}\n--- stdout\n" head)
string(HEX "--- stderr\n" middle)
if(NOT "${head}${out}${middle}${err}" STREQUAL "${expected}")
  file(READ ${work}.out shown)
  message(FATAL_ERROR "status ${status}; stdout differs from ${EXPECTED}:\n${shown}")
endif()
