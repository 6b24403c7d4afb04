# Packages a user installs: on Linux one Debian package per install
# component (cmake/debian.cmake names them and holds their policy files), on
# Windows one .zip with every component, which cmake/split_debug.cmake
# strips, its debug information going into a -dbg .zip beside it.
include(cmake/debian.cmake)

set(CPACK_PACKAGE_NAME mybook)
set(CPACK_PACKAGE_VENDOR "mybook")
set(CPACK_PACKAGE_CONTACT "${MYBOOK_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES OFF)  # split_debug.cmake strips, keeping the debug info
  set(CPACK_MYBOOK_OBJCOPY "${CMAKE_OBJCOPY}")
  set(CPACK_MYBOOK_STRIP "${CMAKE_STRIP}")
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Each component's description carries its own synopsis (CPack would put
  # the project's summary in front of it unless the summary is its default).
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
  # Depends from each package's binaries (libc, libstdc++, libcrypto), by
  # dpkg-shlibdeps; those on each other from the component dependencies.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # (The build tree holds libmybook for booktool's look at it.)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

  set(packages ${MYBOOK_DEB_PACKAGES})
  while(packages)
    list(POP_FRONT packages component package)
    string(TOUPPER ${component} c)
    set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${package})
  endwhile()

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "library for the course books of an English-learning product
libmybook loads plain and encrypted course books (lessons of key
sentences, dialogs and reading articles with their English and Chinese
text) into a tree of records, saves them and writes a text report of them.
.
This package holds the shared libraries: libmybook (C++), libmybook_c
(its C interface) and libfileop, the file-access library that libmybook
reads books through.")
  # The loader's cache learns of the libraries through libc's trigger; the
  # symbols file gives a dependent package the version its symbols need.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/debian/libmybook0/triggers
    ${PROJECT_SOURCE_DIR}/cmake/debian/libmybook0/symbols)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files for libmybook, the course book library
libmybook loads plain and encrypted course books into a tree of records,
saves them and writes a text report of them.
.
This package holds the C++ header and the C interface's, the links to the
shared libraries, the CMake package (mybook::mybook, mybook::mybook_c), the
pkg-config files (mybook, mybook_c) and mybook_c.def, with the host guide
and an example host.")

  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
  # A font that draws Chinese, for the pages of `booktool html`.
  set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "make, check and convert the course books of libmybook
booktool is for the people who make and check course books: it shows a
book as text, checks its records and strings, converts it to and from
JSON, encrypts and decrypts it, writes its text report, renders it as an
HTML page, lints what it says, hands its texts to translators as a CSV
table and shows what changed between two books.")

  if(MYBOOK_PYTHON)
    # The extension module is built for one Python version: dh_python3's
    # range for it, and libmybook0 at this version from the component.
    string(REPLACE "." ";" v "${MYBOOK_PYTHON_VERSION}")
    list(GET v 0 major)
    list(GET v 1 minor)
    math(EXPR next "${minor} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${major}.${minor}~), python3 (<< ${major}.${next})")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python 3 module for the course books of libmybook
The module mybook loads, checks, edits and saves the plain and encrypted
course books of libmybook from Python: the records as objects, their lists
as sequences; a book is also built from its JSON document, turned back into
one, encrypted, or written as the library's text report.
.
This package holds the module for Python ${MYBOOK_PYTHON_VERSION}, with its type stubs.")
  endif()
endif()

include(CPack)
