# Fails when a folder reaches past its layer. Each folder may include the
# public header (include/) and the folders listed for it below; none reaches
# a folder above it. A platform/ header includes no POSIX or Windows header
# and names no POSIX or Windows type (those stay in its *_<platform>.cpp
# files); the shipped tool and the bindings link nothing from testing/ and
# include none of it. Usage: cmake -DSOURCE_DIR=<tree> -P this file.
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0057 NEW)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(faults "")

# The folders a folder's files may include, besides its own and include/.
set(reach_platform "")
set(reach_image "")
set(reach_crypto "")
set(reach_dump "image")
set(reach_content "image;dump")
set(reach_document "content;image;crypto;dump;platform")
set(reach_book "document;image;crypto;dump;platform")
set(reach_bindings "document;content;image;crypto;dump;platform;book")
set(reach_tools "document;content;image;crypto;dump;platform;book")
set(layered platform image crypto dump content document book bindings tools)
# Headers that depend on nothing but the C++ library, which every folder may
# include: the wipe that clears plaintext before its memory is released.
set(everywhere crypto/wipe.h)

foreach(folder IN LISTS layered)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.c)
  foreach(file IN LISTS sources)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      # The public header is found in include/ first, as the build finds it.
      if(EXISTS ${SOURCE_DIR}/include/${included} OR included IN_LIST everywhere)
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" target_folder "${included}")
      if(target_folder STREQUAL folder)
        continue()
      endif()
      list(FIND reach_${folder} ${target_folder} allowed)
      if(allowed EQUAL -1)
        list(APPEND faults "${file}: ${folder}/ may not include ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

# POSIX headers: the system's own (<unistd.h>, <fcntl.h>, <sys/...>, ...),
# not the C library's headers that every platform has.
set(posix_headers "unistd|fcntl|dirent|dlfcn|pthread|poll|termios|pwd|grp|sys/[a-z_/]+")
# Types that only POSIX has, and a descriptor by its usual names.
set(posix_types "ssize_t|off_t|mode_t|uid_t|gid_t|pid_t|ino_t|dev_t|nlink_t|DIR|int[ \t]+fd_?")
# Windows: its headers (<windows.h>, <winbase.h>, <io.h>, ...) and the
# types they bring.
set(windows_headers "windows|win[a-z0-9]*|io|direct")
set(windows_types "HANDLE|DWORD|LPDWORD|BOOL|WORD|LARGE_INTEGER|HMODULE|HINSTANCE|LPCWSTR|WCHAR")
file(GLOB platform_headers ${SOURCE_DIR}/platform/*.h)
foreach(file IN LISTS platform_headers)
  if(file MATCHES "_(posix|linux)\\.h$")
    continue()  # private to the POSIX sources
  endif()
  file(STRINGS ${file} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "#[ \t]*include[ \t]*<(${posix_headers}|${windows_headers})\\.h>" OR
       code MATCHES "(^|[^A-Za-z0-9_])(${posix_types}|${windows_types})([^A-Za-z0-9_]|$)")
      list(APPEND faults "${file}: ${line}")
    endif()
  endforeach()
endforeach()

# What testing/ builds, by target name, is for tests alone.
set(test_targets "")
if(EXISTS ${SOURCE_DIR}/testing/CMakeLists.txt)
  file(READ ${SOURCE_DIR}/testing/CMakeLists.txt text)
  string(REGEX MATCHALL "add_library\\([ \t\n]*[A-Za-z0-9_]+" adds "${text}")
  foreach(add IN LISTS adds)
    string(REGEX REPLACE "add_library\\([ \t\n]*" "" name "${add}")
    list(APPEND test_targets ${name})
  endforeach()
endif()
file(GLOB_RECURSE shipped_lists ${SOURCE_DIR}/tools/CMakeLists.txt
     ${SOURCE_DIR}/tools/*/CMakeLists.txt ${SOURCE_DIR}/bindings/CMakeLists.txt
     ${SOURCE_DIR}/bindings/*/CMakeLists.txt ${SOURCE_DIR}/content/CMakeLists.txt)
foreach(file IN LISTS shipped_lists)
  file(READ ${file} text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  foreach(name IN LISTS test_targets)
    if(text MATCHES "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)")
      list(APPEND faults "${file}: links ${name} from testing/")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "layering faults:\n  ${text}")
endif()
message(STATUS "every folder keeps its layer")
