# Install rules: the libraries, the public headers, the CMake package
# (mybook::mybook, mybook::fileop), the pkg-config files, the tool and the
# host guide with its example, each in the component of its package.
# Every installed file is relocatable: the libraries find each other through
# $ORIGIN (needless, and left out, in the system's own library directory),
# the package files locate the prefix from their own place, and no path of
# the build tree is kept.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The components, one per package (cmake/package.cmake names them):
#   runtime      libmybook0     the shared libraries (mybook_c's among them)
#   development  libmybook-dev  headers, .so links, CMake and pkg-config files
#   tool         booktool       the tool, its manual page and completions
#   python       python3-mybook the Python module (its rules go with it)
set(MYBOOK_RUNTIME_COMPONENT runtime)
set(MYBOOK_DEVELOPMENT_COMPONENT development)
set(MYBOOK_TOOL_COMPONENT tool)

set(MYBOOK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/mybook)
mybook_doc_dir(${MYBOOK_DEVELOPMENT_COMPONENT} MYBOOK_DEV_DOCDIR)

# Where a file installed in `from` finds the libraries, relative to itself.
function(mybook_relative_libdir from out)
  file(RELATIVE_PATH rel /prefix/${from} /prefix/${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL "")
    set(rel .)
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# The loader searches the system's library directories by itself.
set(MYBOOK_LIBDIR_IS_SYSTEM OFF)
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(MYBOOK_LIBDIR_IS_SYSTEM ON)
endif()

if(NOT WIN32 AND NOT APPLE AND NOT MYBOOK_LIBDIR_IS_SYSTEM)
  # libmybook finds libfileop beside it.
  set_target_properties(mybook mybook_fileop PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

target_include_directories(mybook PUBLIC
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# On Windows the host ships its own fileop.dll, which mybook.dll imports by
# name: the stand-in stays in the build tree, for the tests.
set(mybook_installed_libraries mybook)
if(NOT WIN32)
  list(APPEND mybook_installed_libraries mybook_fileop)
endif()
install(TARGETS ${mybook_installed_libraries} EXPORT mybookTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${MYBOOK_RUNTIME_COMPONENT}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${MYBOOK_RUNTIME_COMPONENT}
    NAMELINK_COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
install(FILES include/book/MyBook.h include/book/records.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/book
  COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
if(MINGW)
  # The DLLs find the GCC runtime beside them.
  mybook_mingw_runtime_dlls(mybook_runtime_dlls)
  install(FILES ${mybook_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT ${MYBOOK_RUNTIME_COMPONENT})
  mybook_install_mingw_runtime_notices(
    ${CMAKE_INSTALL_DOCDIR}/third-party ${MYBOOK_RUNTIME_COMPONENT})
endif()

install(EXPORT mybookTargets NAMESPACE mybook::
  DESTINATION ${MYBOOK_INSTALL_CMAKEDIR} COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
configure_package_config_file(cmake/mybookConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mybookConfig.cmake
  INSTALL_DESTINATION ${MYBOOK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mybookConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mybookConfig.cmake
              ${PROJECT_BINARY_DIR}/mybookConfigVersion.cmake
  DESTINATION ${MYBOOK_INSTALL_CMAKEDIR} COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})

# The .pc file finds the prefix from its own directory.
file(RELATIVE_PATH MYBOOK_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" MYBOOK_PC_PREFIX "${MYBOOK_PC_PREFIX}")
set(MYBOOK_PC_LIBS "-lmybook -lfileop")
if(WIN32)
  set(MYBOOK_PC_LIBS "-lmybook")
endif()
configure_file(cmake/mybook.pc.in ${PROJECT_BINARY_DIR}/mybook.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mybook.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})

# booktool and the Python module find the libraries from the directory
# each is installed in.
if(TARGET booktool AND NOT WIN32 AND NOT APPLE AND NOT MYBOOK_LIBDIR_IS_SYSTEM)
  mybook_relative_libdir(${CMAKE_INSTALL_BINDIR} booktool_libdir)
  set_target_properties(booktool PROPERTIES
    INSTALL_RPATH "$ORIGIN/${booktool_libdir}")
endif()
if(TARGET mybook_python AND NOT MYBOOK_LIBDIR_IS_SYSTEM)
  mybook_relative_libdir(${MYBOOK_PYTHON_INSTALL_DIR} python_libdir)
  set_target_properties(mybook_python PROPERTIES
    INSTALL_RPATH "$ORIGIN/${python_libdir}")
endif()

# The C interface: the library for programs (component runtime); its
# header, the .def file from which Microsoft's lib.exe makes an import
# library, the link-time names and the .pc file for developers (component
# development).
if(TARGET mybook_c)
  if(NOT WIN32 AND NOT APPLE AND NOT MYBOOK_LIBDIR_IS_SYSTEM)
    set_target_properties(mybook_c PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  target_include_directories(mybook_c PUBLIC
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS mybook_c EXPORT mybookTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${MYBOOK_RUNTIME_COMPONENT}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${MYBOOK_RUNTIME_COMPONENT}
      NAMELINK_COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
  install(FILES include/mybook.h ${PROJECT_BINARY_DIR}/generated/mybook_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
  install(FILES ${MYBOOK_C_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
  configure_file(cmake/mybook_c.pc.in ${PROJECT_BINARY_DIR}/mybook_c.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/mybook_c.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
endif()

install(FILES docs/host-guide.md DESTINATION ${MYBOOK_DEV_DOCDIR}
  COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})
install(FILES examples/list_lessons.cpp examples/sample_book.json
  DESTINATION ${MYBOOK_DEV_DOCDIR}/examples COMPONENT ${MYBOOK_DEVELOPMENT_COMPONENT})

# The licence and the notices: at the top of the Windows .zip, where a
# user sees them first; in the documents elsewhere (and, for the Debian
# packages, in each package's copyright file too, cmake/debian.cmake).
if(WIN32)
  set(mybook_notice_dir .)
else()
  set(mybook_notice_dir ${CMAKE_INSTALL_DOCDIR})
endif()
if(NOT MYBOOK_DEBIAN_PACKAGES)
  install(FILES LICENSE NOTICE THIRD-PARTY-NOTICES CHANGELOG.md
    DESTINATION ${mybook_notice_dir} COMPONENT ${MYBOOK_RUNTIME_COMPONENT})
endif()
