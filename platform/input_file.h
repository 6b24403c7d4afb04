// Whole reads of a book file for the book core: a path or an open
// descriptor, read to its end but never past a bound, and the system's
// errors in the library's terms. A regular file is read by its size, a
// pipe to its end; a directory or a device is refused before anything is
// read, so that no read waits on a terminal or runs on without an end.
#ifndef MYBOOK_PLATFORM_INPUT_FILE_H_
#define MYBOOK_PLATFORM_INPUT_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/records.h"

namespace mybook {

// What became of a read or a write, by the system's error.
enum class SystemFailure {
  kNone,
  kNotFound,   // no such file or directory, or a path that names none
  kAccess,     // permission denied, a read-only file system
  kDirectory,  // a directory where a file is wanted
  kDevice,     // a device (a terminal, /dev/zero) where a file is wanted
  kTooLarge,   // the input goes on past the bound
  kNoMemory,
  kIo,         // any other failure of the system
};

struct InputRead {
  SystemFailure failure = SystemFailure::kNone;
  int system_error = 0;  // errno, or GetLastError on Windows; 0 when none
};

// Reads all of the file at the NUL-terminated `path` (either separator)
// into `*bytes`, replacing what it held; at most `limit` bytes, else
// kTooLarge. A named pipe is read as a stream. On failure `*bytes` is
// empty and wiped of what was read.
InputRead ReadInputFile(const MyBookChar* path, std::uint64_t limit,
                        std::vector<unsigned char>* bytes);

// The same for an open descriptor (0 for stdin), read from where it
// stands; the descriptor stays open.
InputRead ReadInputDescriptor(int descriptor, std::uint64_t limit,
                              std::vector<unsigned char>* bytes);

// The calling thread's last system error, forgotten by ClearSystemError.
int CurrentSystemError();
void ClearSystemError();

// What `error` (a CurrentSystemError value) means, and the system's text
// for it ("No such file or directory").
SystemFailure FailureOfSystemError(int error);
std::string SystemErrorText(int error);

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_INPUT_FILE_H_
