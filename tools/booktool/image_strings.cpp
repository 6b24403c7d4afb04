// Bounded string reads and the reference check.
#include "tools/booktool/image_strings.h"

#include <algorithm>

#include "image/byte_order.h"
#include "image/sentence_walk.h"

namespace mybook::booktool {

// Without a 0 unit, std::find returns the end pointer, so a full title needs no terminator and is
// never read past its array.
std::u16string TitleText(const MyBookChar (&title)[kMyBookTitleUnits]) {
  return std::u16string(
      title, std::find(title, title + kMyBookTitleUnits, MyBookChar{0}));
}

ImageStringBytes FindImageString(const unsigned char* image, std::uint32_t length,
                                 std::uint32_t offset) {
  ImageStringBytes s;
  // An offset equal to the length is already outside; the result then keeps its null data and zero
  // size.
  if (offset >= length) return s;
  s.inside = true;
  s.data = image + offset;
  // 64 bits wide, so that stepping by 2 cannot wrap around when the length is close to the 32-bit
  // limit.
  std::uint64_t at = offset;
  for (; at + 1 < length; at += 2) {
    if (image[at] == 0 && image[at + 1] == 0) {
      s.terminated = true;
      s.size = static_cast<std::size_t>(at - offset);
      return s;
    }
  }
  // No NUL: a last odd byte counts as a unit unless it is 0.
  if (at < length && image[at] != 0) ++at;
  // With offset 4, length 9 and no NUL, the loop stops at 8; a nonzero byte there moves the end to
  // 9 and gives size 5, a zero byte gives size 4.
  s.size = static_cast<std::size_t>(at - offset);
  return s;
}

bool SameString(const ImageStringBytes& a, const ImageStringBytes& b) {
  // The sizes are compared before the bytes, so std::equal never reads past the end of b.
  return a.inside == b.inside && a.terminated == b.terminated &&
         a.size == b.size && std::equal(a.data, a.data + a.size, b.data);
}

void AppendUnits(const ImageStringBytes& s, std::u16string* units) {
  const std::size_t at = units->size();
  // Rounds up to make room for an odd last byte: 5 bytes give 3 units. The write pointer is taken
  // only after this resize, which may move the buffer.
  units->resize(at + (s.size + 1) / 2);
  char16_t* unit = units->data() + at;
  std::size_t i = 0;
  for (; i + 1 < s.size; i += 2) *unit++ = LoadLE16(s.data + i);
  if (i < s.size) *unit = s.data[i];
}

ImageString ReadImageString(const unsigned char* image, std::uint32_t length,
                            std::uint32_t offset) {
  const ImageStringBytes bytes = FindImageString(image, length, offset);
  ImageString s;
  s.inside = bytes.inside;
  s.terminated = bytes.terminated;
  AppendUnits(bytes, &s.units);
  return s;
}

std::vector<std::string> FindStringProblems(const tagBookInfo& book,
                                            const unsigned char* image,
                                            std::uint32_t length) {
  std::vector<std::string> problems;
  ForEachNamedSentence(book, [&](const std::string& path,
                                 const tagSentenceBinary& s) {
    ForEachNamedStringRef(s, [&](const char* field, const StringRef& ref) {
      const std::string name = path + "." + field;
      const std::uint32_t offset = ref.Offset;
      // Found, not copied: a copy of a decrypted book's text would be left
      // in freed memory.
      const ImageStringBytes text = FindImageString(image, length, offset);
      // Tested first because a string outside the image is also unterminated; each reference thus
      // gets at most one message.
      if (!text.inside) {
        problems.push_back(name + ": offset " + std::to_string(offset) +
                           " lies outside the image (" +
                           std::to_string(length) + " bytes)");
      } else if (!text.terminated) {
        problems.push_back(name + ": the string at offset " +
                           std::to_string(offset) +
                           " has no NUL inside the image");
      }
    });
  });
  return problems;
}

}  // namespace mybook::booktool
