# Packages a user installs: a .deb on Linux, a .zip on Windows, each with
# everything the install rules put under the prefix.
set(CPACK_PACKAGE_NAME mybook)
set(CPACK_PACKAGE_VENDOR "mybook")
set(CPACK_PACKAGE_CONTACT "mybook maintainers <mybook@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Reads and writes the course books of an English-learning product: the
library (libmybook, libfileop), its C++ header, CMake and pkg-config files,
and booktool, which makes, checks and converts books.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  # Depends from the libraries' own needs (libc, libstdc++, libcrypto).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()

include(CPack)
