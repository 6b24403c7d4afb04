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
# the packages (and so the sources) the DLLs and libcrypto were built from;
# where booktool.exe has the translators' formats, the same for the static
# libraries it links (mybook_install_formats_notices).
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
  if(MYBOOK_TRANSLATOR_FORMATS)
    mybook_install_formats_notices(${destination} ${component} versions)
  endif()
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

# booktool.exe's libraries of the translators' formats: each prefix that
# scripts/windows.sh built into MYBOOK_WIN_DEPS names its source package in
# share/mybook-win/PACKAGE.source and carries Debian's copyright file of it
# beside. Appends their lines to the variable named VERSIONS_VAR and
# installs the copyright files, and the MPL-2.0 text that libxlsxwriter's
# temporary files code (tmpfileplus) is under.
function(mybook_install_formats_notices destination component versions_var)
  file(GLOB sources LIST_DIRECTORIES false "${MYBOOK_WIN_DEPS}/share/mybook-win/*.source")
  if(NOT sources)
    message(FATAL_ERROR "${MYBOOK_WIN_DEPS}/share/mybook-win names no source package of the "
                        "translators' formats' libraries; scripts/windows.sh builds them")
  endif()
  set(versions "${${versions_var}}")
  string(APPEND versions
    "booktool.exe: mybook ${PROJECT_VERSION}, with libcrypto as mybook.dll and these libraries\n"
    "  linked in statically (libgettextpo's licence, GPL-3+, covers booktool.exe):\n")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" line LIMIT_COUNT 1)
    separate_arguments(line)
    list(GET line 0 package)
    list(GET line 1 version)
    string(APPEND versions
      "  ${package}: Debian's source package ${package} ${version}\n"
      "    (https://sources.debian.org/src/${package}/); copyright: ${package}.copyright\n")
    get_filename_component(dir "${source}" DIRECTORY)
    install(FILES "${dir}/${package}.copyright" DESTINATION ${destination} COMPONENT ${component})
  endforeach()
  install(FILES /usr/share/common-licenses/MPL-2.0 DESTINATION ${destination}
    COMPONENT ${component})
  set(${versions_var} "${versions}" PARENT_SCOPE)
endfunction()
