// Tool files over POSIX calls, so that every failure has its errno.
#include "tools/booktool/tool_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>

#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files_internal.h"

namespace mybook::booktool {

namespace {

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

// Why a file could not be created at `path`, when the platform's open did
// not leave a reason: the target itself, else its directory.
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
    : path_(path) {
  if (IsStandardStream(path)) {
    RefuseTerminal(path, console, kind);
    stream_ = console.out;
    return;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw BookError(WriteFailure(path, EISDIR));
    // A device or a pipe takes the bytes as they come; there is nothing to
    // replace.
    file_ = OutputStream::Open(LibraryPath(path).c_str());
    if (!file_) throw BookError(WriteFailure(path, errno));
    return;
  }
  // A temporary renamed over a dangling link would replace the link.
  const std::basic_string<MyBookChar> path16 = LibraryPath(ThroughDanglingLink(path));
  errno = 0;
  file_ = OutputStream::OpenTemporaryFor(path16.c_str());
  if (!file_) {
    const int error = errno;
    throw BookError(WriteFailure(
        path, error != 0 && error != ENOENT ? error : CreateError(path)));
  }
}

// open(2) takes a directory, which is refused here.
int OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw BookError(OpenFailure(path));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    throw BookError(OpenFailure(path));
  }
  return fd;
}

InputKind InspectInput(const std::string& path) {
  // Without blocking, so that a pipe with no writer yet does not hang here.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw BookError(OpenFailure(path));
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (known && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    throw BookError(OpenFailure(path));
  }
  InputKind kind;
  kind.regular = known && S_ISREG(st.st_mode);
  kind.size = known ? static_cast<std::uint64_t>(st.st_size) : 0;
  return kind;
}

std::istream& OpenInput(const std::string& path, const Console& console,
                        std::ifstream* file) {
  if (IsStandardStream(path)) return *console.in;
  ::close(OpenForReading(path));
  file->open(path, std::ios::binary);
  if (!*file) throw BookError(OpenFailure(path));
  return *file;
}

MappedFile::MappedFile(const std::string& path) {
  if (IsStandardStream(path)) return;
  const int fd = OpenForReading(path);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = static_cast<std::size_t>(st.st_size);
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

std::uint64_t RegularFileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

long ReadSome(int fd, unsigned char* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void CloseFile(int fd) { ::close(fd); }

}  // namespace mybook::booktool
