// The record tree as JSON and back. Keys are the record fields of
// book/MyBook.h; a reference holds its Offset, its Extra and its Text.
//
// Export writes every field. Import takes any field as 0 (or empty) when it
// is missing, a reference given as bare text as one without an offset, and
// refuses unknown keys and values that do not fit their fields.
#ifndef MYBOOK_TOOLS_BOOKTOOL_BOOK_JSON_H_
#define MYBOOK_TOOLS_BOOKTOOL_BOOK_JSON_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "image/byte_sink.h"
#include "tools/booktool/text_codec.h"

namespace mybook::booktool {

// The tree of the `length`-byte `image` it was parsed from, with the text
// of each reference read from the image.
Json ExportBook(const tagBookInfo& book, const unsigned char* image,
                std::uint32_t length);

// ExportBook's tree as text, indented by 2, and a line end: written to
// `out` in blocks straight from the records, so that the memory it takes
// stays small whatever the size of the book.
// `progress(done, total)` hears of each lesson written.
using LessonProgress = std::function<void(std::size_t, std::size_t)>;
void WriteBookJson(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, ByteSink* out,
                   const LessonProgress& progress = {});

// One reference's text as the JSON gives it, and the offset it asks for.
struct ImportedString {
  std::u16string text;
  bool has_offset = false;
  std::uint32_t offset = 0;
};

// A deque: a large book's million references grow it without the moment a
// vector has, when its old and its new storage are both held.
using ImportedStrings = std::deque<ImportedString>;

struct ImportedBook {
  tagBookInfo tree;  // StringRef offsets not yet laid out
  // One entry per reference, in the order of ForEachSentence and
  // ForEachStringRef over `tree`.
  ImportedStrings strings;
};

// The book in parts, as a document read lesson by lesson delivers it:
// each lesson in turn, then the rest of the book, whose Lessons must then
// be empty. Throws BookError naming the offending key.
void ImportLesson(const Json& lesson, const std::string& path,
                  ImportedBook* book);
void ImportHeader(const Json& header, ImportedBook* book);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_BOOK_JSON_H_
