// libfileop for POSIX systems: the host's file-access library and the size
// query, over file descriptors. Only regular files are opened, and opening
// anything else never waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "platform/fileop.h"
#include "platform/native_path_posix.h"

namespace {

struct FileHandle {
  int fd;
};

int DescriptorOf(void* file) { return static_cast<FileHandle*>(file)->fd; }

}  // namespace

extern "C" {

void* _FileOp_CreateFileForRead(const MyBookChar* path) {
  std::string name;
  if (!mybook::ToNativePath(path, &name) || name.empty()) return nullptr;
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

long _FileOp_ReadFile(void* file, void* buffer, long count) {
  if (!file || !buffer || count < 0) return -1;
  char* out = static_cast<char*>(buffer);
  long done = 0;
  while (done < count) {
    const long want = count - done > INT_MAX ? INT_MAX : count - done;
    const ssize_t got = ::read(DescriptorOf(file), out + done,
                               static_cast<size_t>(want));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

void _FileOp_CloseFile(void* file) {
  if (!file) return;
  ::close(DescriptorOf(file));
  delete static_cast<FileHandle*>(file);
}

std::uint32_t GetFileSize(void* file, std::uint32_t* size_high) {
  struct stat st;
  if (!file || ::fstat(DescriptorOf(file), &st) != 0) {
    return mybook::kInvalidFileSize;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<std::uint32_t>(size >> 32);
  return static_cast<std::uint32_t>(size);
}

}  // extern "C"
