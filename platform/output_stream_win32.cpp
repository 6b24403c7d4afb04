// The files of OutputStream over Windows file handles, by UTF-16 path. A
// temporary file is created with a fresh name beside its target, flushed to
// disk, and replaced over the target with MoveFileExW, which renames within
// the volume and returns only once the rename is on disk. Every name is
// made before the file is created, so running out of memory leaves no
// handle open and no temporary behind.
#include "platform/output_stream.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace mybook {

struct OutputStream::File {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring temp_path;    // empty unless the file is a temporary
  std::wstring target_path;  // what a temporary replaces
};

namespace {

// No sharing restriction towards other openers, as with the mode "wb".
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A file with the read-only attribute is not written, whoever asks: the
// attribute is checked here so that a privileged process keeps to it too.
bool IsReadOnlyFile(const wchar_t* path) {
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The directory part of `path` with its separator, or a drive prefix ("C:"),
// or "" for a bare name.
std::wstring DirectoryPrefixOf(const std::wstring& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(0, i);
  }
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return std::wstring();
}

// An existing target is replaced only where opening it with "wb" would have
// succeeded: a file that may be written and that no other handle holds
// without sharing. It is probed without truncation. A missing file in an
// existing directory is a new file.
bool MayReplace(const std::wstring& path) {
  if (IsReadOnlyFile(path.c_str())) return false;
  HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  const bool disk_file = ::GetFileType(probe) == FILE_TYPE_DISK;
  ::CloseHandle(probe);
  return disk_file;
}

std::uint64_t TemporarySeed() {
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return (static_cast<std::uint64_t>(counter.QuadPart) << 16) ^
         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
         ::GetTickCount64();
}

}  // namespace

void OutputStream::FileCloser::operator()(File* file) const {
  if (file->handle != INVALID_HANDLE_VALUE) ::CloseHandle(file->handle);
  if (!file->temp_path.empty()) ::DeleteFileW(file->temp_path.c_str());
  delete file;
}

OutputStream::FilePtr OutputStream::OpenFile(const MyBookChar* path) {
  if (!path || !*path || IsReadOnlyFile(path)) return nullptr;
  FilePtr file(new File);
  file->handle = ::CreateFileW(path, GENERIC_WRITE, kShareAll, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file->handle == INVALID_HANDLE_VALUE) return nullptr;
  return file;
}

OutputStream::FilePtr OutputStream::OpenTemporaryFile(const MyBookChar* path) {
  if (!path || !*path) return nullptr;
  FilePtr file(new File);
  file->target_path = path;
  // A path that ends in a separator names a directory, not a file.
  if (IsSeparator(file->target_path.back()) || !MayReplace(file->target_path)) {
    return nullptr;
  }
  const std::wstring prefix = DirectoryPrefixOf(file->target_path);
  const std::uint64_t seed = TemporarySeed();
  for (std::uint64_t attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string leaf = TemporaryName(seed, attempt);  // ASCII
    std::wstring name = prefix + std::wstring(leaf.begin(), leaf.end());
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    file->handle = handle;
    file->temp_path = std::move(name);  // a move: nothing left to allocate
    return file;
  }
  return nullptr;
}

bool OutputStream::WriteFile(File& file, const unsigned char* data,
                             std::size_t n) {
  while (n > 0) {
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!::WriteFile(file.handle, data, want, &done, nullptr) || done == 0) {
      return false;
    }
    data += done;
    n -= done;
  }
  return true;
}

bool OutputStream::CloseFile(FilePtr file) {
  const bool temporary = !file->temp_path.empty();
  // On failure the closer closes the handle and removes a temporary.
  if (temporary && !::FlushFileBuffers(file->handle)) return false;
  const HANDLE handle = file->handle;
  file->handle = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(handle)) return false;
  if (!temporary) return true;
  if (!::MoveFileExW(file->temp_path.c_str(), file->target_path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  file->temp_path.clear();  // renamed: nothing left to remove
  return true;
}

}  // namespace mybook
