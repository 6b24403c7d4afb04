# The shell completions against the tool itself: bash's completion, run,
# offers exactly the commands of 'booktool help' and, for each command, the
# options of 'booktool help COMMAND'; the zsh and fish files name every
# command and long option.
# Usage: cmake -DTOOL=... -DEMULATOR=... -DDIR=completions-dir -P completion_check.cmake
function(run_tool out)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "booktool ${ARGN} exited ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The words a section of a help text lists at the start of its lines.
function(listed text section out)
  string(REGEX REPLACE ".*\n${section}:\n" "" text "${text}")
  string(REGEX REPLACE "\n\n.*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(words)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)")
      string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
      list(APPEND words ${names})
    endif()
  endforeach()
  list(REMOVE_ITEM words --help-all)  # the whole tool's, offered first
  list(SORT words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# What bash's completion offers for the words of `line`, the last one being
# completed.
function(bash_offers line out)
  execute_process(
    COMMAND bash -c "source '${DIR}/booktool.bash'; COMP_WORDS=(${line}); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _booktool; printf '%s\\n' \"\${COMPREPLY[@]}\" | sort"
    OUTPUT_VARIABLE offered RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bash completion of '${line}' failed")
  endif()
  string(STRIP "${offered}" offered)
  string(REPLACE "\n" ";" offered "${offered}")
  list(SORT offered)
  set(${out} "${offered}" PARENT_SCOPE)
endfunction()

file(READ ${DIR}/_booktool zsh)
file(READ ${DIR}/booktool.fish fish)
run_tool(help help)
listed("${help}" Subcommands commands)
bash_offers("booktool ''" offered)
if(NOT offered STREQUAL commands)
  message(FATAL_ERROR "bash offers the commands '${offered}', the tool has '${commands}'")
endif()
foreach(command IN LISTS commands)
  run_tool(help help ${command})
  listed("${help}" Options options)
  bash_offers("booktool ${command} -" offered)
  if(NOT offered STREQUAL options)
    message(FATAL_ERROR "bash offers '${offered}' for ${command}, the tool has '${options}'")
  endif()
  if(NOT zsh MATCHES "'${command}:" OR NOT fish MATCHES "-a ${command} ")
    message(FATAL_ERROR "the zsh or fish completion lacks the command ${command}")
  endif()
  foreach(option IN LISTS options)
    if(option MATCHES "^--(.*)")
      if(NOT zsh MATCHES "${option}(=|'|}|\\[)" OR NOT fish MATCHES "-l ${CMAKE_MATCH_1}[ \n]")
        message(FATAL_ERROR "the zsh or fish completion lacks ${option} of ${command}")
      endif()
    endif()
  endforeach()
endforeach()
