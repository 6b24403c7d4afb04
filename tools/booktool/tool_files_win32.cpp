// Tool files over the C runtime's wide calls (_wopen, _wstat64, _read),
// which set errno, so that failures give the same reasons as elsewhere.
// Paths reach Windows as UTF-16.
#include "tools/booktool/tool_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <istream>

#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files_internal.h"

namespace mybook::booktool {

namespace {

std::wstring WidePath(const std::string& path) {
  const std::basic_string<MyBookChar> path16 = LibraryPath(path);
  return std::wstring(path16.begin(), path16.end());
}

bool IsDirectory(unsigned short mode) { return (mode & _S_IFMT) == _S_IFDIR; }
bool IsRegular(unsigned short mode) { return (mode & _S_IFMT) == _S_IFREG; }

// The directory `path` lies in: up to its last separator of either kind.
std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"/\\");
  if (slash == std::wstring::npos) return L".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Why a file could not be created at `path`: the target itself, else its
// directory. The platform's stream leaves no errno.
int CreateError(const std::wstring& path) {
  errno = 0;
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY);
  if (fd >= 0) {
    ::_close(fd);
    return EACCES;  // the target is there, but no temporary fits beside it
  }
  if (errno != ENOENT && errno != 0) return errno;
  struct _stat64 st;
  if (::_wstat64(DirectoryOf(path).c_str(), &st) != 0) return errno;
  if (!IsDirectory(st.st_mode)) return ENOTDIR;
  return EACCES;
}

// A device (NUL, CON, a port) or a pipe, which the C runtime's stat does
// not always know: asked of a handle that may neither read nor write.
bool IsDeviceOrPipe(const std::wstring& path) {
  const HANDLE handle = ::CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(handle);
  ::CloseHandle(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, const Console& console,
                       Kind kind)
    : path_(path), console_(&console) {
  if (IsStandardStream(path)) {
    RefuseTerminal(path, console, kind);
    stream_ = console.out;
    return;
  }
  const std::basic_string<MyBookChar> path16 = LibraryPath(path);
  const std::wstring wide(path16.begin(), path16.end());
  struct _stat64 st;
  const bool known = ::_wstat64(wide.c_str(), &st) == 0;
  if (known ? !IsRegular(st.st_mode) : IsDeviceOrPipe(wide)) {
    if (known && IsDirectory(st.st_mode)) throw BookError(WriteFailure(path, EISDIR));
    // A device takes the bytes as they come; there is nothing to replace.
    file_ = OutputStream::Open(path16.c_str());
    if (!file_) throw BookError(WriteFailure(path, CreateError(wide)));
    return;
  }
  file_ = OutputStream::OpenTemporaryFor(path16.c_str());
  if (!file_) throw BookError(WriteFailure(path, CreateError(wide)));
}

int OpenForReading(const std::string& path, int* error, bool) {
  const std::wstring wide = WidePath(path);
  struct _stat64 st;
  if (::_wstat64(wide.c_str(), &st) == 0 && IsDirectory(st.st_mode)) {
    *error = EISDIR;
    return -1;
  }
  errno = 0;
  const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == FILE_TYPE_CHAR) {
    ::_close(fd);
    *error = kDeviceError;
    return -1;
  }
  return fd;
}

bool IsRegularFile(int fd, std::uint64_t* size) {
  struct _stat64 st;
  if (::_fstat64(fd, &st) != 0 || !IsRegular(st.st_mode)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

long ReadSome(int fd, unsigned char* buffer, std::size_t n) {
  const unsigned int chunk = n > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(n);
  return ::_read(fd, buffer, chunk);
}

void CloseFile(int fd) { ::_close(fd); }

bool IdentifyFile(const std::string& path, bool output, FileId* id) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool opened = false;
  if (IsStandardStream(path)) {
    handle = ::GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
  } else {
    // No access asked for, so that a file open elsewhere is still known;
    // backup semantics let it name a directory too.
    handle = ::CreateFileW(WidePath(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    opened = handle != INVALID_HANDLE_VALUE;
  }
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileType(handle) == FILE_TYPE_DISK &&
                     ::GetFileInformationByHandle(handle, &info) != 0;
  if (opened) ::CloseHandle(handle);
  if (!known) return false;
  id->device = info.dwVolumeSerialNumber;
  id->index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  id->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return true;
}

MappedFile::MappedFile(const std::string& path, const InputLimit& limit) {
  std::uint64_t size = 0;
  const int fd = OpenToMap(path, limit, &size);
  if (fd < 0) return;
  if (size <= SIZE_MAX) {
    size_ = static_cast<std::size_t>(size);
    if (size_ == 0) {
      mapped_empty_ = true;
    } else {
      const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
      const HANDLE mapping =
          ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
      if (mapping) {
        // The view keeps the mapping alive after its handle is closed.
        data_ = static_cast<char*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        ::CloseHandle(mapping);
      }
    }
  }
  ::_close(fd);
  if (!data_ && !mapped_empty_) size_ = 0;
}

MappedFile::~MappedFile() {
  if (data_) ::UnmapViewOfFile(data_);
}

bool CharNameOpens(const std::string& path) {
  for (const char c : path) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace mybook::booktool
