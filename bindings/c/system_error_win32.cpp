// The C interface's look at the system on Windows: the check of a book
// file before CMyBook::Load reads it, its errors in the core's terms.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "bindings/c/c_book.h"
#include "document/save_rule.h"

namespace mybook::c_api {

namespace {

mybook_status StatusOf(int error) {
  return static_cast<mybook_status>(SystemStatus(error).code());
}

}  // namespace

// Opened as fileop.dll opens it; a directory cannot be opened so and gives
// ERROR_ACCESS_DENIED.
mybook_status ProbeBookFile(const MyBookChar* path, std::uint64_t* size) {
  if (!*path) return MYBOOK_E_NOT_FOUND;
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return StatusOf(static_cast<int>(::GetLastError()));
  LARGE_INTEGER bytes;
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  const bool known = disk && ::GetFileSizeEx(file, &bytes);
  ::CloseHandle(file);
  if (!known) return MYBOOK_E_IO;
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return MYBOOK_OK;
}

}  // namespace mybook::c_api
