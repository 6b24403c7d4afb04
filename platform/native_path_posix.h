// The one conversion from the library's UTF-16 paths to POSIX file names
// (UTF-8). Private to the *_posix.cpp files: platform's, and the tool's
// own file code (tools/booktool/tool_files_posix.cpp), which takes paths
// as the library does; nothing else sees a native path.
#ifndef MYBOOK_PLATFORM_NATIVE_PATH_POSIX_H_
#define MYBOOK_PLATFORM_NATIVE_PATH_POSIX_H_

#include <string>

#include "book/records.h"

namespace mybook {

// Converts the NUL-terminated `path`, each backslash becoming a slash: both
// separate the names of a path, as they do on Windows, so a backslash can
// never be part of a file name. Returns false, leaving `out` in an
// unspecified state, for a null path and for one that is not valid UTF-16
// (an unpaired surrogate); such a path names no file.
bool ToNativePath(const MyBookChar* path, std::string* out);

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_NATIVE_PATH_POSIX_H_
