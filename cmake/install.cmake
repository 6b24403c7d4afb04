# Install rules: the libraries, the public header, the CMake package
# (mybook::mybook, mybook::fileop), the pkg-config file, the tool and the
# host guide with its example. Every installed file is relocatable: the
# libraries find each other through $ORIGIN, the package files locate the
# prefix from their own place, and no path of the build tree is kept.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MYBOOK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/mybook)

# Where a file installed in `from` finds the libraries, relative to itself.
function(mybook_relative_libdir from out)
  file(RELATIVE_PATH rel /prefix/${from} /prefix/${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL "")
    set(rel .)
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

if(NOT WIN32 AND NOT APPLE)
  # libmybook finds libfileop beside it.
  set_target_properties(mybook mybook_fileop PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

target_include_directories(mybook PUBLIC
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS mybook mybook_fileop EXPORT mybookTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/book/MyBook.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/book)
if(MINGW)
  # The DLLs find the GCC runtime beside them.
  mybook_mingw_runtime_dlls(mybook_runtime_dlls)
  install(FILES ${mybook_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT mybookTargets NAMESPACE mybook::
  DESTINATION ${MYBOOK_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/mybookConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mybookConfig.cmake
  INSTALL_DESTINATION ${MYBOOK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mybookConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mybookConfig.cmake
              ${PROJECT_BINARY_DIR}/mybookConfigVersion.cmake
  DESTINATION ${MYBOOK_INSTALL_CMAKEDIR})

# The .pc file finds the prefix from its own directory.
file(RELATIVE_PATH MYBOOK_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" MYBOOK_PC_PREFIX "${MYBOOK_PC_PREFIX}")
configure_file(cmake/mybook.pc.in ${PROJECT_BINARY_DIR}/mybook.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mybook.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# booktool and its manual page install with the tool; it finds the
# libraries from the directory it is installed in.
if(TARGET booktool AND NOT WIN32 AND NOT APPLE)
  mybook_relative_libdir(${CMAKE_INSTALL_BINDIR} booktool_libdir)
  set_target_properties(booktool PROPERTIES
    INSTALL_RPATH "$ORIGIN/${booktool_libdir}")
endif()

# The C interface: the library for programs (component runtime); its
# header, the .def file from which Microsoft's lib.exe makes an import
# library, the link-time names and the .pc file for developers (component
# development).
if(TARGET mybook_c)
  if(NOT WIN32 AND NOT APPLE)
    set_target_properties(mybook_c PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  target_include_directories(mybook_c PUBLIC
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS mybook_c EXPORT mybookTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
      NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(FILES include/mybook.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT development)
  install(FILES ${MYBOOK_C_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  configure_file(cmake/mybook_c.pc.in ${PROJECT_BINARY_DIR}/mybook_c.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/mybook_c.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endif()

install(FILES docs/host-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/list_lessons.cpp examples/sample_book.json
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
