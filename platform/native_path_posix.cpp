// UTF-16 paths to UTF-8 file names, through utfcpp, with either separator.
#include "platform/native_path_posix.h"

#include <iterator>

#include <utf8.h>

namespace mybook {

bool ToNativePath(const MyBookChar* path, std::string* out) {
  if (!path) return false;
  const MyBookChar* end = path;
  while (*end) ++end;
  out->clear();
  try {
    utf8::utf16to8(path, end, std::back_inserter(*out));
  } catch (const utf8::exception&) {
    return false;
  }
  // A backslash is a separator to the host, as on Windows: 0x5C never occurs
  // inside a multi-byte UTF-8 sequence, so each one is a separator here.
  for (char& c : *out) {
    if (c == '\\') c = '/';
  }
  return true;
}

}  // namespace mybook
