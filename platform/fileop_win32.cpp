// fileop.dll's reads for Windows, over the kernel's file handles. The handle
// is the kernel's own, so GetFileSize answers on it. Only files are opened:
// a directory or a device names no book.
#include <windows.h>

#include "platform/fileop.h"
#include "platform/fileop_native.h"

namespace mybook::fileop {

void* OpenForRead(const MyBookChar* path) {
  if (!path || !*path) return nullptr;
  HANDLE file = ::CreateFileW(path, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return nullptr;
  }
  return file;
}

long ReadSome(void* file, char* buffer, long count) {
  DWORD got = 0;
  if (!::ReadFile(file, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
  return static_cast<long>(got);
}

void Close(void* file) {
  if (file) ::CloseHandle(file);
}

}  // namespace mybook::fileop
