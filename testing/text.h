// Conversions and file helpers for tests: UTF-8 and UTF-16 paths, strings
// read out of an image, whole files in and out.
#ifndef MYBOOK_TESTING_TEXT_H_
#define MYBOOK_TESTING_TEXT_H_

#include <string>
#include <vector>

#include "book/records.h"

namespace mybook::test {

// A NUL-terminated UTF-16 path for the library's calls.
std::u16string Path16(const std::string& utf8_path);

// A UTF-16 string in the library's code unit type (char16_t, or wchar_t on
// Windows), for the length of the call it is passed to.
class LibraryText {
 public:
  explicit LibraryText(const std::u16string& text) : units_(text.begin(), text.end()) {}
  operator const MyBookChar*() const { return units_.c_str(); }

 private:
  std::basic_string<MyBookChar> units_;
};
inline LibraryText P(const std::u16string& path) { return LibraryText(path); }

// The string at `text` up to its NUL; its units are read bytewise, so `text`
// need not be aligned.
std::u16string ReadString(const MyBookChar* text);

// A title as readers take it: up to its first 0 unit or all 100 units.
std::u16string TitleText(const MyBookChar* title);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace mybook::test

#endif  // MYBOOK_TESTING_TEXT_H_
