// OutputStream over POSIX file descriptors. A temporary file is created
// with a fresh name beside its target and replaces it with rename(2), which
// is atomic within one file system; the directory is synced so the rename
// is durable. Whatever can run out of memory is done before a file is
// created or after it is owned by a stream, so std::bad_alloc leaves no
// descriptor open and no temporary behind.
#include "platform/output_stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace mybook {

namespace {

constexpr std::uint64_t kTemporaryAttempts = 64;

// What a temporary file replaces: the file a path names, links followed.
struct ReplaceTarget {
  std::string path;
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

void IgnoreResult(int) {}

// The directory part of `path` with its separator ("" for a bare name).
std::string DirectoryPrefixOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// An existing target is replaced only where opening it with "wb" would have
// succeeded: a regular file that may be written. It is probed without
// truncation (and without blocking on a FIFO). A link is followed, so that
// the file it names is replaced and the link stays.
bool InspectTarget(const std::string& path, ReplaceTarget* target) {
  target->path = path;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // a new file
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) return false;
  target->exists = true;
  target->mode = st.st_mode & 07777;
  target->uid = st.st_uid;
  target->gid = st.st_gid;
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, void (*)(void*)> real(
        ::realpath(path.c_str(), nullptr), ::free);
    if (!real) return false;
    target->path = real.get();
  }
  return true;
}

std::uint64_t TemporarySeed() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
         static_cast<std::uint64_t>(now.tv_nsec) ^
         (static_cast<std::uint64_t>(::getpid()) << 40);
}

std::string Hex(std::uint64_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[i] = kDigits[v & 15];
  return out;
}

}  // namespace

std::unique_ptr<OutputStream> OutputStream::Open(
    const std::string& native_path) {
  if (native_path.empty()) return nullptr;
  std::unique_ptr<OutputStream> stream(new OutputStream(-1, "", ""));
  stream->fd_ = ::open(native_path.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (stream->fd_ < 0) return nullptr;
  return stream;
}

std::unique_ptr<OutputStream> OutputStream::OpenTemporaryFor(
    const std::string& native_path) {
  // A path that ends in a separator names a directory, not a file.
  if (native_path.empty() || native_path.back() == '/') return nullptr;
  ReplaceTarget target;
  if (!InspectTarget(native_path, &target)) return nullptr;

  const std::string prefix = DirectoryPrefixOf(target.path) + ".mybook-";
  const std::uint64_t seed = TemporarySeed();
  std::unique_ptr<OutputStream> stream(new OutputStream(-1, "", target.path));
  for (std::uint64_t attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    stream->temp_path_ =
        prefix + Hex(seed + attempt * 0x9E3779B97F4A7C15ull) + ".tmp";
    // Created 0666 so that the umask applies, as it does to any new file.
    const int fd = ::open(stream->temp_path_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    stream->fd_ = fd;
    if (target.exists) {
      // The replacement keeps the owner and permissions of the old file, as
      // writing into it would have. Failures leave the usual ones.
      if (target.uid != ::geteuid() || target.gid != ::getegid()) {
        IgnoreResult(::fchown(fd, target.uid, target.gid));
      }
      ::fchmod(fd, target.mode);
    }
    return stream;
  }
  return nullptr;
}

OutputStream::OutputStream(int fd, std::string temp_path,
                           std::string target_path)
    : fd_(fd),
      temp_path_(std::move(temp_path)),
      target_path_(std::move(target_path)),
      buffer_(new unsigned char[kBufferSize]) {}

OutputStream::~OutputStream() {
  if (fd_ < 0) return;
  if (temp_path_.empty()) {
    Flush();
    ::close(fd_);
  } else {
    CloseAndDiscard();  // never committed
  }
}

void OutputStream::WriteSlow(const void* data, std::size_t n) {
  if (!Flush()) return;
  if (n < kBufferSize) {
    std::memcpy(buffer_.get(), data, n);
    used_ = n;
    return;
  }
  if (!WriteAll(static_cast<const unsigned char*>(data), n)) ok_ = false;
}

bool OutputStream::Flush() {
  if (!ok_) return false;
  if (used_ > 0 && !WriteAll(buffer_.get(), used_)) ok_ = false;
  used_ = 0;
  return ok_;
}

bool OutputStream::WriteAll(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd_, data, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

void OutputStream::CloseAndDiscard() {
  ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

bool OutputStream::Commit() {
  if (fd_ < 0) return false;
  const bool temporary = !temp_path_.empty();
  // Taken while the stream still owns the file: once the rename is done,
  // running out of memory could no longer leave the old file in place.
  const std::string directory = temporary ? DirectoryOf(target_path_) : "";
  if (!Flush() || (temporary && ::fsync(fd_) != 0)) {
    CloseAndDiscard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    if (temporary) ::unlink(temp_path_.c_str());
    return false;
  }
  if (!temporary) return true;
  if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    ::unlink(temp_path_.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

}  // namespace mybook
