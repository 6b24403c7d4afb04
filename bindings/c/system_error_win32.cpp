// The C interface's look at the system on Windows: GetLastError as a
// status, and the check of a book file before CMyBook::Load reads it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "bindings/c/c_book.h"

namespace mybook::c_api {

namespace {

mybook_status StatusOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return MYBOOK_E_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return MYBOOK_E_ACCESS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return MYBOOK_E_NOMEM;
    default:
      return MYBOOK_E_IO;
  }
}

}  // namespace

void ClearSystemError() { ::SetLastError(0); }

mybook_status LastSystemError() {
  const DWORD error = ::GetLastError();
  return error == 0 ? MYBOOK_E_IO : StatusOf(error);
}

// Opened as fileop.dll opens it; a directory cannot be opened so and gives
// ERROR_ACCESS_DENIED.
mybook_status ProbeBookFile(const MyBookChar* path, std::uint64_t* size) {
  if (!*path) return MYBOOK_E_NOT_FOUND;
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return StatusOf(::GetLastError());
  LARGE_INTEGER bytes;
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  const bool known = disk && ::GetFileSizeEx(file, &bytes);
  ::CloseHandle(file);
  if (!known) return MYBOOK_E_IO;
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return MYBOOK_OK;
}

}  // namespace mybook::c_api
