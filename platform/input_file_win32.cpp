// Book input over Windows handles. A directory cannot be opened as a file
// (ERROR_ACCESS_DENIED), and is named as one; a console or another
// character device is refused by its type before anything is read.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <string>

#include "platform/input_file.h"
#include "platform/input_file_read.h"

// Not in every SDK's headers: "an operation is not supported on a
// directory", the system's own code for a directory where a file is wanted.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif

namespace mybook {

namespace {

// The casts to int keep the code's bits, and FailureOfSystemError casts back to DWORD before it
// compares, so both fields of the result describe the same error.
InputRead Failed(DWORD error) {
  return InputRead{FailureOfSystemError(static_cast<int>(error)), static_cast<int>(error)};
}

// Reads `file` to its end, `expected` bytes at first (a disk file's size);
// a pipe whose writer closed ends as a file does.
InputRead ReadToEnd(HANDLE file, std::uint64_t expected, std::uint64_t limit,
                    std::vector<unsigned char>* bytes) {
  return ReadInputToEnd(
      expected, limit, bytes,
      [file](unsigned char* buffer, std::size_t want, std::size_t* got) {
        DWORD n = 0;
        // ReadInputToEnd asks for at most 1 << 30 bytes at a time, so the narrowing of `want` to
        // DWORD loses nothing.
        if (!::ReadFile(file, buffer, static_cast<DWORD>(want), &n, nullptr)) {
          const DWORD error = ::GetLastError();
          // Zero bytes with no error is how ReadInputToEnd learns of the end, so what a pipe
          // delivered before its writer closed is kept; returned as an error, either code would
          // make it discard everything.
          if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) n = 0;
          else return static_cast<int>(error);
        }
        *got = n;
        return 0;
      },
      ERROR_NOT_ENOUGH_MEMORY, ERROR_FILE_TOO_LARGE);
}

// The common part of both entry points. It never closes `file`: ReadInputFile closes the handle it
// opened, and a descriptor's handle stays with its descriptor.
InputRead ReadHandle(HANDLE file, std::uint64_t limit, std::vector<unsigned char>* bytes) {
  const DWORD type = ::GetFileType(file);
  if (type == FILE_TYPE_CHAR) return InputRead{SystemFailure::kDevice, ERROR_BAD_DEVICE};
  // Stays 0 for a pipe, whose length is unknown: ReadInputToEnd then starts with a buffer of 64
  // KiB, or limit + 1 if that is less, and applies the bound as it reads.
  std::uint64_t size = 0;
  if (type == FILE_TYPE_DISK) {
    LARGE_INTEGER bytes_in = {};
    LARGE_INTEGER at = {};
    LARGE_INTEGER zero = {};
    if (!::GetFileSizeEx(file, &bytes_in)) return Failed(::GetLastError());
    size = static_cast<std::uint64_t>(bytes_in.QuadPart);
    // Moving by zero from the current position only reports it. A descriptor at 400 in a file of
    // 1000 bytes leaves 600 to read, and the bound applies to those 600.
    if (::SetFilePointerEx(file, zero, &at, FILE_CURRENT) && at.QuadPart >= 0 &&
        static_cast<std::uint64_t>(at.QuadPart) <= size) {
      size -= static_cast<std::uint64_t>(at.QuadPart);
    }
    // Refused by size alone, before a buffer is allocated. A file that grows after this check is
    // still caught by ReadInputToEnd's own count.
    if (size > limit) return InputRead{SystemFailure::kTooLarge, ERROR_FILE_TOO_LARGE};
  }
  return ReadToEnd(file, size, limit, bytes);
}

}  // namespace

InputRead ReadInputFile(const MyBookChar* path, std::uint64_t limit,
                        std::vector<unsigned char>* bytes) {
  // Comes first so that every early return below leaves `*bytes` empty.
  DiscardInput(bytes);
  if (!path || !*path) return Failed(ERROR_FILE_NOT_FOUND);
  HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Saved before GetFileAttributesW, which may replace the thread's last error.
    const DWORD error = ::GetLastError();
    // A directory is refused with ERROR_ACCESS_DENIED: say what it is.
    const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(path));
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Failed(ERROR_DIRECTORY_NOT_SUPPORTED);
    }
    return Failed(error);
  }
  const InputRead seen = ReadHandle(file, limit, bytes);
  ::CloseHandle(file);
  return seen;
}

InputRead ReadInputDescriptor(int descriptor, std::uint64_t limit,
                              std::vector<unsigned char>* bytes) {
  DiscardInput(bytes);
  // The handle still belongs to the descriptor, so it is not closed here.
  const intptr_t handle = ::_get_osfhandle(descriptor);
  // The runtime gives -1 for a bad descriptor and -2 for a standard stream that is attached to
  // nothing.
  if (handle == -1 || handle == -2) return Failed(ERROR_INVALID_HANDLE);
  return ReadHandle(reinterpret_cast<HANDLE>(handle), limit, bytes);
}

// Another system call on this thread may overwrite the value, so it has to be read right after the
// call that failed.
int CurrentSystemError() { return static_cast<int>(::GetLastError()); }

void ClearSystemError() { ::SetLastError(0); }

SystemFailure FailureOfSystemError(int error) {
  switch (static_cast<DWORD>(error)) {
    case 0:
      return SystemFailure::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return SystemFailure::kNotFound;
    case ERROR_ACCESS_DENIED:
    // Another process holding the file open without sharing, or a locked range, counts as denied
    // access.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return SystemFailure::kAccess;
    case ERROR_DIRECTORY_NOT_SUPPORTED:
      return SystemFailure::kDirectory;
    case ERROR_BAD_DEVICE:
      return SystemFailure::kDevice;
    case ERROR_FILE_TOO_LARGE:
      return SystemFailure::kTooLarge;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return SystemFailure::kNoMemory;
    // ERROR_INVALID_HANDLE, from ReadInputDescriptor, ends here too.
    default:
      return SystemFailure::kIo;
  }
}

std::string SystemErrorText(int error) {
  // The text follows the kind of failure, so codes of one kind read alike: a sharing violation
  // says "Permission denied".
  switch (FailureOfSystemError(error)) {
    case SystemFailure::kNone: return "Input/output error";
    case SystemFailure::kNotFound: return "No such file or directory";
    case SystemFailure::kAccess: return "Permission denied";
    case SystemFailure::kDirectory: return "Is a directory";
    case SystemFailure::kDevice: return "it is a device, not a file";
    case SystemFailure::kTooLarge: return "File too large";
    case SystemFailure::kNoMemory: return "Cannot allocate memory";
    case SystemFailure::kIo: break;
  }
  // A full disk has no kind of its own and arrives as kIo, so it is told apart by its code.
  if (static_cast<DWORD>(error) == ERROR_DISK_FULL ||
      static_cast<DWORD>(error) == ERROR_HANDLE_DISK_FULL) {
    return "No space left on device";
  }
  return "Input/output error (Windows error " + std::to_string(error) + ")";
}

}  // namespace mybook
