// Reading pool strings out of a book image with every bound checked, and
// walking a tree's string references with a name for each, as the JSON
// export spells it (Lessons[0].KeySentences[1].English).
#ifndef MYBOOK_TOOLS_BOOKTOOL_IMAGE_STRINGS_H_
#define MYBOOK_TOOLS_BOOKTOOL_IMAGE_STRINGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/MyBook.h"

namespace mybook::booktool {

struct ImageString {
  std::u16string units;      // as a host reads them through GetString
  bool inside = false;       // the offset lies inside the image
  bool terminated = false;   // and the NUL unit too
};

// The string at `offset` of the `length`-byte `image`. An offset past the
// image gives no units. A string whose NUL lies past the image is read as
// GetString's zero guard makes a host see it: a last odd byte becomes the
// low byte of a final unit.
ImageString ReadImageString(const unsigned char* image, std::uint32_t length,
                            std::uint32_t offset);

// Where the string at `offset` lies in the image, found as ReadImageString
// reads it but not copied: the bytes of its units, with a last odd byte
// when the NUL is missing.
struct ImageStringBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool inside = false;
  bool terminated = false;
};

ImageStringBytes FindImageString(const unsigned char* image, std::uint32_t length,
                                 std::uint32_t offset);

// The same text, and the same state, however the strings lie.
bool SameString(const ImageStringBytes& a, const ImageStringBytes& b);

// Appends the units of `s` to `units`.
void AppendUnits(const ImageStringBytes& s, std::u16string* units);

// A title as readers take it: up to its first 0 unit, or all 100 units.
std::u16string TitleText(const MyBookChar (&title)[kMyBookTitleUnits]);

// The names of a sentence's five references, in record order.
extern const char* const kStringRefNames[5];

// Calls fn(path, sentence) for every sentence in image order; `path` names
// the sentence as the JSON export places it.
template <class Book, class Fn>
void ForEachNamedSentence(Book& book, Fn&& fn) {
  for (std::size_t l = 0; l < book.Lessons.size(); ++l) {
    auto& lesson = book.Lessons[l];
    const std::string at = "Lessons[" + std::to_string(l) + "].";
    for (std::size_t i = 0; i < lesson.KeySentences.size(); ++i) {
      fn(at + "KeySentences[" + std::to_string(i) + "]", lesson.KeySentences[i]);
    }
    for (std::size_t d = 0; d < lesson.Dialogs.size(); ++d) {
      auto& sentences = lesson.Dialogs[d].Sentences;
      for (std::size_t i = 0; i < sentences.size(); ++i) {
        fn(at + "Dialogs[" + std::to_string(d) + "].Sentences[" +
               std::to_string(i) + "]",
           sentences[i]);
      }
    }
    for (std::size_t i = 0; i < lesson.FreeDialog.size(); ++i) {
      fn(at + "FreeDialog[" + std::to_string(i) + "]", lesson.FreeDialog[i]);
    }
    for (std::size_t a = 0; a < lesson.ReadingArticles.size(); ++a) {
      auto& paragraphs = lesson.ReadingArticles[a].Paragraphs;
      for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        for (std::size_t i = 0; i < paragraphs[p].size(); ++i) {
          fn(at + "ReadingArticles[" + std::to_string(a) + "].Paragraphs[" +
                 std::to_string(p) + "][" + std::to_string(i) + "]",
             paragraphs[p][i]);
        }
      }
    }
  }
}

// One message for every reference of `book` whose offset lies outside the
// image or whose string has no NUL inside it, in image order.
std::vector<std::string> FindStringProblems(const tagBookInfo& book,
                                            const unsigned char* image,
                                            std::uint32_t length);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_IMAGE_STRINGS_H_
