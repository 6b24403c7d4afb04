# Cross build for 32-bit Windows with MinGW-w64 (its posix thread variant);
# the build's Windows programs run under Wine (cmake/wine-run.sh), so test
# discovery and ctest work as on the build machine. Libraries and headers
# for the target are searched in MYBOOK_WIN_DEPS (default build/windows-deps,
# which scripts/windows.sh fills) and the MinGW-w64 sysroot only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MYBOOK_WIN_HOST i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MYBOOK_WIN_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MYBOOK_WIN_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${MYBOOK_WIN_HOST}-windres)

if(NOT DEFINED MYBOOK_WIN_DEPS)
  if(DEFINED ENV{MYBOOK_WIN_DEPS})
    set(MYBOOK_WIN_DEPS "$ENV{MYBOOK_WIN_DEPS}")
  else()
    get_filename_component(MYBOOK_WIN_DEPS
      "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" ABSOLUTE)
  endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MYBOOK_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${MYBOOK_WIN_HOST} ${MYBOOK_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libcrypto is a static library for the target; FindOpenSSL then adds the
# system libraries it needs (ws2_32, crypt32).
set(OPENSSL_USE_STATIC_LIBS TRUE)

set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
