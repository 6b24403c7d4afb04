// fileop.dll for Windows: the host's file-access library over the kernel's
// file handles. The handle is the kernel's own, so GetFileSize answers on
// it. Only files are opened: a directory or a device names no book.
#include "platform/fileop.h"

extern "C" {

void* _FileOp_CreateFileForRead(const MyBookChar* path) {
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

long _FileOp_ReadFile(void* file, void* buffer, long count) {
  if (!file || !buffer || count < 0) return -1;
  char* out = static_cast<char*>(buffer);
  long done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!::ReadFile(file, out + done, static_cast<DWORD>(count - done), &got,
                    nullptr)) {
      return done > 0 ? done : -1;
    }
    if (got == 0) break;  // end of file
    done += static_cast<long>(got);
  }
  return done;
}

void _FileOp_CloseFile(void* file) {
  if (file) ::CloseHandle(file);
}

}  // extern "C"
