// Tool files over POSIX calls, so that every failure has its errno. Each
// path is first made the file name the library would use for it: a
// backslash separates names as a slash does.
#include "tools/booktool/tool_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_path_posix.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files_internal.h"

namespace mybook::booktool {

namespace {

std::string Native(const std::string& path) {
  std::string native;
  if (!ToNativePath(LibraryPath(path).c_str(), &native)) {
    throw UsageError(path + ": the file name is not valid UTF-8");
  }
  return native;
}

// The file a dangling link names, which writing through the link creates;
// `path` itself when it is no dangling link.
std::string ThroughDanglingLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
      ::stat(path.c_str(), &st) == 0 || errno != ENOENT) {
    return path;
  }
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
  target.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (target[0] == '/' || slash == std::string::npos) return target;
  return path.substr(0, slash + 1) + target;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file could not be created at the native `path`, when the
// platform's open did not leave a reason: the target itself, else its
// directory.
int CreateError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return EACCES;  // the target is there, but no temporary fits beside it
  }
  if (errno != ENOENT) return errno;
  struct stat st;
  const std::string dir = DirectoryOf(path);
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return errno;
  return EACCES;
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
  const std::string native = Native(path);
  struct stat st;
  if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw BookError(WriteFailure(path, EISDIR));
    // A device or a pipe takes the bytes as they come; there is nothing to
    // replace.
    file_ = OutputStream::Open(LibraryPath(path).c_str());
    if (!file_) throw BookError(WriteFailure(path, errno));
    return;
  }
  // A temporary renamed over a dangling link would replace the link.
  const std::string target = ThroughDanglingLink(native);
  errno = 0;
  file_ = OutputStream::OpenTemporaryFor(LibraryPath(target).c_str());
  if (!file_) {
    const int error = errno;
    throw BookError(WriteFailure(
        path, error != 0 && error != ENOENT ? error : CreateError(target)));
  }
}

int OpenForReading(const std::string& path, int* error, bool nonblocking) {
  const int fd = ::open(Native(path).c_str(),
                        O_RDONLY | O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0));
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    *error = EISDIR;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    *error = kDeviceError;
  } else {
    if (nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  return -1;
}

bool IsRegularFile(int fd, std::uint64_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

long ReadSome(int fd, unsigned char* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void CloseFile(int fd) { ::close(fd); }

bool IdentifyFile(const std::string& path, bool output, FileId* id) {
  struct stat st;
  const int known = IsStandardStream(path)
                        ? ::fstat(output ? STDOUT_FILENO : STDIN_FILENO, &st)
                        : ::stat(Native(path).c_str(), &st);
  if (known != 0) return false;
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  id->regular = S_ISREG(st.st_mode);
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
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<char*>(p);
        ::madvise(p, size_, MADV_SEQUENTIAL);
      }
    }
  }
  ::close(fd);
  if (!data_ && !mapped_empty_) size_ = 0;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(data_, size_);
}

bool CharNameOpens(const std::string&) { return true; }

}  // namespace mybook::booktool
