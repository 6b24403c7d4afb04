// MemoryFile as a temporary file that the system may keep in its cache,
// deleted with the object.
#include <windows.h>

#include "fuzz/fuzz_support.h"

namespace mybook::fuzz {

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  Check(::GetTempPathW(MAX_PATH + 1, dir) && ::GetTempFileNameW(dir, L"mbf", 0, name),
        "temporary file name");
  path_ = name;
  // Others may open it for reading while this handle stays open.
  native_ = ::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  Check(native_ != INVALID_HANDLE_VALUE, "create a temporary file");
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    Check(::WriteFile(native_, data + done, static_cast<DWORD>(size - done), &n, nullptr) &&
              n > 0,
          "write the temporary file");
    done += n;
  }
}

MemoryFile::~MemoryFile() {
  ::CloseHandle(native_);
  ::DeleteFileW(path_.c_str());
}

}  // namespace mybook::fuzz
