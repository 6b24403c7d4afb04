// What tool_files.cpp shares with the per-platform tool_files_<platform>.cpp
// files. Not for the rest of the tool.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mybook::booktool {

// The system's words for `error`; a failure without one is an I/O error.
std::string Reason(int error);

// "cannot write PATH: REASON".
std::string WriteFailure(const std::string& path, int error);

// The bytes of the file `path` (never "-"). Throws BookError.
std::vector<unsigned char> ReadFileBytes(const std::string& path);

// ---- Defined by each platform's tool_files_<platform>.cpp ---------------
// The C library's descriptor of `path` opened for reading; a directory is
// refused. Throws BookError with the reason.
int OpenForReading(const std::string& path);
// The size of the open file `fd` when it is a regular file, else 0.
std::uint64_t RegularFileSize(int fd);
// One read of at most `n` bytes: the count read, 0 at the end of the file,
// negative with errno set on an error.
long ReadSome(int fd, unsigned char* buffer, std::size_t n);
void CloseFile(int fd);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_
