// What tool_files.cpp shares with the per-platform tool_files_<platform>.cpp
// files. Not for the rest of the tool.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/booktool/tool_files.h"

namespace mybook::booktool {

// The error of an input that is a device: the tool reads files and pipes,
// never a device, whose stream may not end (/dev/zero) or may be a terminal.
constexpr int kDeviceError = -1;

// The system's words for `error`; a failure without one is an I/O error.
std::string Reason(int error);

// "cannot write PATH: REASON".
std::string WriteFailure(const std::string& path, int error);

// The descriptor of the regular file `path` for MappedFile to map, with
// its size; -1 for stdin or a pipe, which is read as a stream. Throws
// BookError as InspectInput does.
int OpenToMap(const std::string& path, const InputLimit& limit, std::uint64_t* size);

// ---- Defined by each platform's tool_files_<platform>.cpp ---------------
// The descriptor of `path` (never "-") open for reading, or -1 with
// `*error` set: the system's errno, EISDIR for a directory, kDeviceError
// for a device. A pipe is opened without waiting for a writer when
// `nonblocking`.
int OpenForReading(const std::string& path, int* error, bool nonblocking = false);

// Whether the open `fd` is a regular file, and then its size.
bool IsRegularFile(int fd, std::uint64_t* size);

// Up to `n` bytes from `fd`: the count, 0 at the end, -1 with errno set.
long ReadSome(int fd, unsigned char* buffer, std::size_t n);

void CloseFile(int fd);

// Which file `path` names, through links ("-": stdin, or stdout when
// `output`): false when there is none or it cannot be asked.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool regular = false;
};
bool IdentifyFile(const std::string& path, bool output, FileId* id);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_
