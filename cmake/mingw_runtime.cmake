# The GCC runtime DLLs that MinGW-w64 programs and DLLs load, copied beside
# them into DESTINATION so they run from the build tree (and under Wine).
function(mybook_copy_mingw_runtime destination)
  foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
    endif()
    file(COPY "${path}" DESTINATION "${destination}")
  endforeach()
endfunction()
