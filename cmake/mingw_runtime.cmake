# The GCC runtime DLLs that MinGW-w64 programs and DLLs load: copied beside
# them in the build tree (so they run there, and under Wine), and installed
# beside them in bin/.

# Sets OUT to the paths of the runtime DLLs of the compiler.
function(mybook_mingw_runtime_dlls out)
  set(paths)
  foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
    endif()
    list(APPEND paths "${path}")
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

function(mybook_copy_mingw_runtime destination)
  mybook_mingw_runtime_dlls(paths)
  file(COPY ${paths} DESTINATION "${destination}")
endfunction()
