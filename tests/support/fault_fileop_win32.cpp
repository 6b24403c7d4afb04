// The fault-injecting file access's size faults for Windows. The size is
// the kernel's answer on the handle, so a size fault hands out a handle that
// answers as armed: an event, on which GetFileSize fails, or a sparse
// scratch file of the armed size, removed when it is closed.
#include <windows.h>

#include <cstdlib>

#include "platform/fileop.h"
#include "tests/support/fault_fileop.h"

namespace {

using mybook::test::Faults;

// A file of `high` * 4 GiB + `low` bytes that nobody else sees.
HANDLE SparseFileOfSize(std::uint32_t high, std::uint32_t low) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (!::GetTempPathW(MAX_PATH + 1, dir) || !::GetTempFileNameW(dir, L"mbk", 0, name)) {
    return nullptr;
  }
  const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>((static_cast<std::uint64_t>(high) << 32) | low);
  LARGE_INTEGER start;
  start.QuadPart = 0;
  if (!::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(file) ||
      !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    ::CloseHandle(file);
    return nullptr;
  }
  return file;
}

}  // namespace

namespace mybook::test {

void* StageSizeFaults(void* file) {
  if (!Faults().fail_size && !Faults().size_high) return file;
  void* stand_in = nullptr;
  if (Faults().fail_size) {
    stand_in = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  } else {
    stand_in = SparseFileOfSize(*Faults().size_high, ::GetFileSize(file, nullptr));
  }
  ::CloseHandle(file);
  if (!stand_in) std::abort();  // the machine cannot stage the fault
  return stand_in;
}

}  // namespace mybook::test
