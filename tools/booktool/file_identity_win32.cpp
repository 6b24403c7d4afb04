// File identities from the kernel: the volume's serial number and the
// file's index on it.
#include "tools/booktool/file_identity.h"

#include <windows.h>

#include <filesystem>

namespace mybook::booktool {

// Opens the path just long enough to ask the kernel about it.
std::optional<FileIdentity> IdentityOf(const std::string& utf8_path) {
  const std::wstring path = std::filesystem::u8path(utf8_path).wstring();
  // Asks for attributes only and shares everything, so other programs can go on using the file.
  const HANDLE file = ::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(file, &info) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ::CloseHandle(file);
  // Tested after the handle is closed, so neither return leaks it.
  if (!ok) return std::nullopt;
  // Widened before shifting: high 1 and low 2 give 0x100000002.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                          info.nFileIndexLow};
}

}  // namespace mybook::booktool
