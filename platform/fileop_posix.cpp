// libfileop's reads for POSIX systems, over file descriptors. Only regular
// files are opened, and opening anything else never waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "platform/fileop.h"
#include "platform/fileop_native.h"
#include "platform/native_path_posix.h"

namespace mybook::fileop {

namespace {

struct FileHandle {
  int fd;
};

int DescriptorOf(void* file) { return static_cast<FileHandle*>(file)->fd; }

}  // namespace

void* OpenForRead(const MyBookChar* path) {
  std::string name;
  if (!ToNativePath(path, &name) || name.empty()) return nullptr;
  // Opening a FIFO blocks until a writer comes, and opening a device may do
  // anything: open without blocking, and keep the descriptor only for a
  // regular file, in blocking mode again.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  FileHandle* handle = new (std::nothrow) FileHandle{fd};
  if (!handle) ::close(fd);
  return handle;
}

long ReadSome(void* file, char* buffer, long count) {
  const long want = count > INT_MAX ? INT_MAX : count;
  for (;;) {
    const ssize_t got = ::read(DescriptorOf(file), buffer, static_cast<size_t>(want));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void Close(void* file) {
  if (!file) return;
  ::close(DescriptorOf(file));
  delete static_cast<FileHandle*>(file);
}

std::uint32_t SizeOf(void* file, std::uint32_t* size_high) {
  struct stat st;
  if (!file || ::fstat(DescriptorOf(file), &st) != 0) return kInvalidFileSize;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<std::uint32_t>(size >> 32);
  return static_cast<std::uint32_t>(size);
}

}  // namespace mybook::fileop
