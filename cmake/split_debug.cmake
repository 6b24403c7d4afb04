# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the Windows .zip's staged files:
# every DLL and program keeps its code, its debug information goes into a
# <name>.debug file that it names by --add-gnu-debuglink, and the .debug
# files make <package>-dbg.zip beside the .zip.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(dbg_name "${CPACK_PACKAGE_FILE_NAME}-dbg")
set(dbg_root "${CPACK_TOPLEVEL_DIRECTORY}/split-debug")
# The same top directory as the .zip's, so that the -dbg .zip unpacks over it.
set(dbg_stage "${dbg_root}/${CPACK_PACKAGE_FILE_NAME}")
file(REMOVE_RECURSE "${dbg_root}")

file(GLOB_RECURSE binaries "${stage}/*.dll" "${stage}/*.exe")
if(NOT binaries)
  message(FATAL_ERROR "split_debug: no DLL or program in ${stage}")
endif()
foreach(binary IN LISTS binaries)
  file(RELATIVE_PATH rel "${stage}" "${binary}")
  set(debug "${dbg_stage}/${rel}.debug")
  get_filename_component(debug_dir "${debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_dir}")
  execute_process(COMMAND "${CPACK_MYBOOK_OBJCOPY}" --only-keep-debug "${binary}" "${debug}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CPACK_MYBOOK_STRIP}" --strip-all "${binary}"
    COMMAND_ERROR_IS_FATAL ANY)
  # The link holds the .debug file's name and checksum; a debugger looks
  # for it beside the DLL.
  execute_process(COMMAND "${CPACK_MYBOOK_OBJCOPY}" "--add-gnu-debuglink=${debug}" "${binary}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf
    "${CPACK_PACKAGE_DIRECTORY}/${dbg_name}.zip" --format=zip "${CPACK_PACKAGE_FILE_NAME}"
  WORKING_DIRECTORY "${dbg_root}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "split_debug: ${CPACK_PACKAGE_DIRECTORY}/${dbg_name}.zip")
