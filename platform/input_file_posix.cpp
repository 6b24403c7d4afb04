// Book input over POSIX descriptors. A path is opened without blocking, so
// that a FIFO with no writer or a device says what it is before anything
// waits; a FIFO is then opened again as a reader waits for its writer.
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/input_file_read.h"
#include "platform/native_path_posix.h"

namespace mybook {

namespace {

InputRead Failed(int error) {
  return InputRead{FailureOfSystemError(error), error};
}

// Reads `fd` to its end, `expected` bytes at first (a regular file's size).
InputRead ReadToEnd(int fd, std::uint64_t expected, std::uint64_t limit,
                    std::vector<unsigned char>* bytes) {
  return ReadInputToEnd(
      expected, limit, bytes,
      [fd](unsigned char* buffer, std::size_t want, std::size_t* got) {
        for (;;) {
          const ssize_t n = ::read(fd, buffer, want);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return errno;
          *got = static_cast<std::size_t>(n);
          return 0;
        }
      },
      ENOMEM, EFBIG);
}

// What the open `fd` is: a regular file (its size in `*size`), a pipe, or
// something no book is read from.
InputRead Inspect(int fd, bool* regular, std::uint64_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Failed(errno);
  if (S_ISDIR(st.st_mode)) return InputRead{SystemFailure::kDirectory, EISDIR};
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return InputRead{SystemFailure::kDevice, ENODEV};
  }
  *regular = S_ISREG(st.st_mode);
  *size = *regular ? static_cast<std::uint64_t>(st.st_size) : 0;
  return InputRead{};
}

}  // namespace

InputRead ReadInputFile(const MyBookChar* path, std::uint64_t limit,
                        std::vector<unsigned char>* bytes) {
  DiscardInput(bytes);
  std::string name;
  if (!ToNativePath(path, &name) || name.empty()) return Failed(ENOENT);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Failed(errno);
  bool regular = false;
  std::uint64_t size = 0;
  InputRead seen = Inspect(fd, &regular, &size);
  if (seen.failure == SystemFailure::kNone && !regular) {
    // A FIFO: read as its reader waits for a writer, in blocking mode.
    ::close(fd);
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failed(errno);
    seen = Inspect(fd, &regular, &size);
  } else if (seen.failure == SystemFailure::kNone) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) seen = Failed(errno);
  }
  if (seen.failure == SystemFailure::kNone) {
    if (regular && size > limit) {
      seen = InputRead{SystemFailure::kTooLarge, EFBIG};
    } else {
      seen = ReadToEnd(fd, size, limit, bytes);
    }
  }
  ::close(fd);
  return seen;
}

InputRead ReadInputDescriptor(int descriptor, std::uint64_t limit,
                              std::vector<unsigned char>* bytes) {
  DiscardInput(bytes);
  bool regular = false;
  std::uint64_t size = 0;
  const InputRead seen = Inspect(descriptor, &regular, &size);
  if (seen.failure != SystemFailure::kNone) return seen;
  if (regular) {
    // What is left of it from where it stands.
    const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    size = at >= 0 && static_cast<std::uint64_t>(at) <= size ? size - at : 0;
    if (size > limit) return InputRead{SystemFailure::kTooLarge, EFBIG};
  }
  return ReadToEnd(descriptor, size, limit, bytes);
}

int CurrentSystemError() { return errno; }

void ClearSystemError() { errno = 0; }

SystemFailure FailureOfSystemError(int error) {
  switch (error) {
    case 0:
      return SystemFailure::kNone;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return SystemFailure::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return SystemFailure::kAccess;
    case EISDIR:
      return SystemFailure::kDirectory;
    case ENODEV:
    case ENXIO:
      return SystemFailure::kDevice;
    case EFBIG:
      return SystemFailure::kTooLarge;
    case ENOMEM:
      return SystemFailure::kNoMemory;
    default:
      return SystemFailure::kIo;
  }
}

std::string SystemErrorText(int error) {
  if (error == ENODEV) return "it is a device, not a file";
  return error == 0 ? "input/output error" : std::strerror(error);
}

}  // namespace mybook
