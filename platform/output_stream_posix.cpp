// OutputStream over POSIX file descriptors. A temporary file is made with
// mkstemp beside its target and replaces it with rename(2), which is atomic
// within one file system; the directory is synced so the rename is durable.
#include "platform/output_stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace mybook {

namespace {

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

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::unique_ptr<OutputStream> OutputStream::Open(
    const std::string& native_path) {
  if (native_path.empty()) return nullptr;
  const int fd = ::open(native_path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<OutputStream>(new OutputStream(fd, "", ""));
}

std::unique_ptr<OutputStream> OutputStream::OpenTemporaryFor(
    const std::string& native_path) {
  // A path that names a directory, or ends in a separator, is no file.
  if (native_path.empty() || native_path.back() == '/' ||
      IsDirectory(native_path)) {
    return nullptr;
  }
  std::string pattern = native_path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  // mkstemp creates the file 0600; a saved book gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return std::unique_ptr<OutputStream>(
      new OutputStream(fd, name.data(), native_path));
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

void OutputStream::Seek(std::uint64_t offset) {
  if (!Flush()) return;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) ok_ = false;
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
  SyncDirectory(DirectoryOf(target_path_));
  return true;
}

}  // namespace mybook
