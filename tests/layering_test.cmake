# Fails when the pure modules reach the operating system: a file of image/
# or dump/ that includes a platform/ header, or a platform/ header that
# includes a POSIX or Windows header or names a POSIX or Windows type. The
# platform's types stay in its *_<platform>.cpp files. Usage:
# cmake -DSOURCE_DIR=<tree> -P this file.
cmake_policy(SET CMP0007 NEW)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(faults "")

file(GLOB pure_files ${SOURCE_DIR}/image/* ${SOURCE_DIR}/dump/*)
foreach(file IN LISTS pure_files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/")
  foreach(line IN LISTS lines)
    list(APPEND faults "${file}: ${line}")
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
  if(file MATCHES "_posix\\.h$")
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

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "layering faults:\n  ${text}")
endif()
message(STATUS "image/, dump/ and platform/ headers keep their layers")
