// Bounded string reads and the reference check.
#include "tools/booktool/image_strings.h"

#include "image/byte_order.h"
#include "image/sentence_walk.h"

namespace mybook::booktool {

ImageString ReadImageString(const unsigned char* image, std::uint32_t length,
                            std::uint32_t offset) {
  ImageString s;
  if (offset >= length) return s;
  s.inside = true;
  std::uint64_t at = offset;
  for (; at + 1 < length; at += 2) {
    const char16_t unit = LoadLE16(image + at);
    if (unit == 0) {
      s.terminated = true;
      return s;
    }
    s.units.push_back(unit);
  }
  if (at < length && image[at] != 0) s.units.push_back(image[at]);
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
      const ImageString text = ReadImageString(image, length, offset);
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
