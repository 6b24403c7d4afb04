// What tool_files.cpp shares with the per-platform tool_files_<platform>.cpp
// files. Not for the rest of the tool.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_

#include <string>
#include <vector>

namespace mybook::booktool {

// The system's words for `error`; a failure without one is an I/O error.
std::string Reason(int error);

// "cannot write PATH: REASON".
std::string WriteFailure(const std::string& path, int error);

// ---- Defined by each platform's tool_files_<platform>.cpp ---------------
// The bytes of the file `path` (never "-"). Throws BookError.
std::vector<unsigned char> ReadFileBytes(const std::string& path);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_INTERNAL_H_
