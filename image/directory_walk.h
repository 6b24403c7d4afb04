// The directories an output path names, outermost first: one prefix for
// every slash or backslash in front of the file name. Pure: it creates
// nothing itself, so callers choose what a prefix turns into.
#ifndef MYBOOK_IMAGE_DIRECTORY_WALK_H_
#define MYBOOK_IMAGE_DIRECTORY_WALK_H_

#include <cstddef>

#include "book/records.h"

namespace mybook {

// The path is worked on in a copy of this many code units, terminator
// included, so the longest path handled has one unit less.
constexpr std::size_t kDirectoryPathUnits = 260;

inline bool IsPathSeparator(MyBookChar c) { return c == u'/' || c == u'\\'; }

// Calls `fn(prefix)` with each NUL-terminated prefix of `path` that ends in
// front of a separator, every earlier separator kept as it stands. A null or
// empty path, one without a separator, and one too long for the copy (no
// terminator within its first kDirectoryPathUnits units) make no call. No
// unit of `path` beyond the copy's length is read.
template <class Fn>
void ForEachDirectoryOfPath(const MyBookChar* path, Fn&& fn) {
  if (!path) return;
  MyBookChar copy[kDirectoryPathUnits] = {};
  std::size_t length = 0;
  while (length < kDirectoryPathUnits && path[length] != 0) {
    copy[length] = path[length];
    ++length;
  }
  // A cut path would only create the outer directories of a file that
  // cannot be written anyway, so a path that does not fit creates none.
  if (length == kDirectoryPathUnits) return;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsPathSeparator(copy[i])) continue;
    const MyBookChar separator = copy[i];
    copy[i] = 0;
    fn(static_cast<const MyBookChar*>(copy));
    copy[i] = separator;
  }
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_DIRECTORY_WALK_H_
