# The GCC runtime DLLs that MinGW-w64 programs and DLLs load: copied beside
# them in the build tree (so they run there, and under Wine), and installed
# beside them in bin/ with the notices their licences ask for.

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

# Installs into `destination` what a user of the runtime DLLs is owed: the
# GPL-3 text, each package's copyright file as Debian ships it, and VERSIONS,
# the packages (and so the sources) the DLLs and libcrypto were built from.
function(mybook_install_mingw_runtime_notices destination component)
  mybook_mingw_runtime_dlls(paths)
  set(versions "The Windows DLLs of this .zip and where their sources are.\n\n")
  string(APPEND versions
    "mybook.dll: mybook ${PROJECT_VERSION}, with OpenSSL ${OPENSSL_VERSION}'s libcrypto\n"
    "  inside, built from Debian's openssl source package\n")
  set(copyrights)
  foreach(path IN LISTS paths)
    get_filename_component(dll "${path}" NAME)
    get_filename_component(real "${path}" REALPATH)
    execute_process(COMMAND dpkg-query -S "${real}"
                    OUTPUT_VARIABLE owner RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${dll}: no Debian package owns ${real}; its notices are unknown")
    endif()
    string(REGEX REPLACE ":.*" "" package "${owner}")
    execute_process(COMMAND dpkg-query -W "-f=\${Version} \${source:Package}" ${package}
                    OUTPUT_VARIABLE version_source OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(version_source)
    list(GET version_source 0 version)
    list(GET version_source 1 source)
    string(APPEND versions
      "${dll}: Debian package ${package} ${version}, source package ${source}\n"
      "  (https://sources.debian.org/src/${source}/); copyright: ${package}.copyright\n")
    list(APPEND copyrights /usr/share/doc/${package}/copyright)
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/third-party/VERSIONS "${versions}")
  install(FILES ${PROJECT_BINARY_DIR}/third-party/VERSIONS /usr/share/common-licenses/GPL-3
    DESTINATION ${destination} COMPONENT ${component})
  list(REMOVE_DUPLICATES copyrights)
  foreach(copyright IN LISTS copyrights)
    get_filename_component(package_dir "${copyright}" DIRECTORY)
    get_filename_component(package "${package_dir}" NAME)
    install(FILES ${copyright} DESTINATION ${destination} RENAME ${package}.copyright
      COMPONENT ${component})
  endforeach()
endfunction()
