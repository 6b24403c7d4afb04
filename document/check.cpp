// Checking an open book: every reference a reader would follow, found in
// the image by the string finder, which reads each byte a bounded number of
// times however many references point into one string.
#include <string>
#include <vector>

#include "content/image_strings.h"
#include "document/document.h"
#include "image/sentence_walk.h"

namespace mybook {

std::vector<Problem> CheckBookImage(const tagBookInfo& tree, const unsigned char* image,
                                    std::uint32_t image_len) {
  std::vector<Problem> problems;
  content::ImageStringFinder strings(image, image ? image_len : 0);
  content::ForEachNamedSentence(tree, [&](const std::string& path, const tagSentenceBinary& s) {
    ForEachNamedStringRef(s, [&](const char* field, const StringRef& ref) {
      const content::ImageStringBytes text = strings.Find(ref.Offset);
      if (text.inside && text.terminated) return;
      Problem problem;
      problem.place = path + "." + field;
      problem.offset = ref.Offset;
      if (!text.inside) {
        problem.kind = Problem::Kind::kOffsetOutside;
        problem.text = "offset " + std::to_string(ref.Offset) + " lies outside the image (" +
                       std::to_string(image ? image_len : 0) + " bytes)";
      } else {
        problem.kind = Problem::Kind::kNoTerminator;
        problem.text = "the string at offset " + std::to_string(ref.Offset) +
                       " has no NUL inside the image";
      }
      problems.push_back(std::move(problem));
    });
  });
  return problems;
}

std::vector<Problem> CheckBook(const Document& doc) {
  return CheckBookImage(doc.tree(), doc.image().data(),
                        static_cast<std::uint32_t>(doc.image().size()));
}

}  // namespace mybook
