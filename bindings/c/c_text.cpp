// Text at the C interface's edge: UTF-8 and UTF-16 paths into the
// library's paths, units into UTF-8, and the snprintf-style copy out.
#include <utf8.h>

#include <cstring>
#include <iterator>

#include "bindings/c/c_book.h"
#include "content/text_codec.h"

namespace mybook::c_api {

bool FromUtf8(std::string_view utf8, std::u16string* units) {
  if (!utf8::is_valid(utf8.begin(), utf8.end())) return false;
  units->clear();
  utf8::unchecked::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(*units));
  return true;
}

bool PathFromUtf8(const char* utf8, Path* path) {
  std::u16string units;
  if (!FromUtf8(utf8, &units)) return false;
  path->assign(units.begin(), units.end());
  return true;
}

Path PathFromUtf16(const std::uint16_t* utf16) {
  Path path;
  for (const std::uint16_t* p = utf16; *p; ++p) path.push_back(static_cast<MyBookChar>(*p));
  return path;
}

std::string ToUtf8(std::u16string_view units) {
  std::string out;
  content::AppendUtf8(std::u16string(units), &out);
  return out;
}

void CopyOut(const std::string& text, char* buffer, std::size_t capacity,
             std::size_t* needed) {
  *needed = text.size();
  if (capacity == 0) return;
  std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  // Back to the first byte of a character: never half of one.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace mybook::c_api
