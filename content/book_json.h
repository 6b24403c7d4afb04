// The record tree as JSON and back. Keys are the record fields of
// book/records.h; a reference holds its Offset, its Extra and its Text.
//
// Export writes every field. Import takes any field as 0 (or empty) when it
// is missing, a reference given as bare text as one without an offset, and
// refuses unknown keys and values that do not fit their fields.
#ifndef MYBOOK_CONTENT_BOOK_JSON_H_
#define MYBOOK_CONTENT_BOOK_JSON_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "book/records.h"
#include "content/pool_layout.h"
#include "content/text_codec.h"
#include "image/byte_sink.h"

namespace mybook::content {

// A title as the JSON holds it: its text up to the first 0 unit, or
// {"Text", "Tail"} when other units follow that 0 (Tail: the units behind
// it, trailing zeros dropped).
Json TitleToJson(const MyBookChar* title);

// A role as the JSON holds it, in the form build takes: a text of its one
// unit ("A"), or its number where no text is that unit alone (0, which is
// no role, and a surrogate).
Json RoleToJson(MyBookChar unit);

// The tree of the `length`-byte `image` it was parsed from, with the text
// of each reference read from the image, as JSON text indented by 2 and a
// line end: written to `out` in blocks straight from the records, so that
// the memory it takes stays small whatever the size of the book.
// `progress(done, total)` hears of each lesson written.
using LessonProgress = std::function<void(std::size_t, std::size_t)>;
void WriteBookJson(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, ByteSink* out,
                   const LessonProgress& progress = {});

struct ImportedBook {
  tagBookInfo tree;  // each StringRef's Offset holds its handle in `strings`
  PoolStrings strings;
};

// The deepest nesting of containers that import reads; a book needs 10.
constexpr std::size_t kMaxJsonDepth = 128;

// The book in the JSON document in `in`, or in the `n` bytes at `text`, read
// as the parser goes: no tree of the document is built, and each text goes
// into book->strings as its sentence ends. Throws BookError naming the
// place of the first fault. Time and memory grow with the document's size
// alone: keys are looked up, not searched, and a document nested deeper than
// kMaxJsonDepth is refused where it goes too deep.
void ImportBook(std::istream& in, ImportedBook* book);
void ImportBook(const char* text, std::size_t n, ImportedBook* book);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_BOOK_JSON_H_
