// What changed from one book to another, by content: strings are compared
// by their text, never by their offsets, so the pool's layout plays no part.
//
// Lessons, dialogs, articles and sentences are matched by their ids: the
// k-th element with a given id in one list goes with the k-th element with
// that id in the other, so lists whose ids repeat are matched by position
// among the repeats (paragraphs, which have no id, by position). A matched
// pair whose fields differ is "changed", one that changed its place among
// the others is "moved"; the rest are "added" or "removed".
#ifndef MYBOOK_CONTENT_BOOK_DIFF_H_
#define MYBOOK_CONTENT_BOOK_DIFF_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "book/records.h"
#include "content/text_codec.h"

namespace mybook::content {

// A tree and the image its strings point into.
struct BookContent {
  const tagBookInfo* tree = nullptr;
  const unsigned char* image = nullptr;
  std::uint32_t length = 0;
};

// One side of a changed field: a number or a text as the book holds it.
struct FieldValue {
  enum Kind { kNumber, kHex, kText, kOutsideImage };
  Kind kind = kNumber;
  std::int64_t number = 0;   // kNumber, kHex
  std::u16string text;       // kText
  bool terminated = true;    // kText: the NUL lies inside the image
};

struct FieldChange {
  std::string field;  // as the JSON export names it: "English", "Reserve2"
  FieldValue before, after;
};

// One step from the book down to an element: the list it is in, its place
// in each book (npos where the book lacks it) and its id.
struct PlaceStep {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  const char* list;  // "Lessons", "Dialogs", ...; "" for a paragraph's sentences
  const char* noun;  // "lesson", "dialog", ...
  std::size_t a = npos, b = npos;
  bool has_id = true;
  std::int32_t id = 0;
};

struct BookChange {
  enum Kind { kChanged, kAdded, kRemoved, kMoved };
  Kind kind = kChanged;
  std::vector<PlaceStep> place;  // empty: the book header
  std::vector<FieldChange> fields;  // kChanged
  // kAdded, kRemoved: the element's title or English text, if it has one,
  // and how many sentences it holds (a sentence: 1).
  bool has_label = false;
  FieldValue label;
  std::size_t sentences = 0;
};

// When `units_read` is set, it receives the text units the diff read: about
// one for each unit of each image's strings and a few for each reference,
// however the references point into the strings.
std::vector<BookChange> DiffBooks(const BookContent& a, const BookContent& b,
                                  std::uint64_t* units_read = nullptr);

// One block per change, then a count of the changes ("no differences" when
// there are none); `a_name` and `b_name` head the report.
void PrintBookDiff(const std::vector<BookChange>& changes,
                   const std::string& a_name, const std::string& b_name,
                   std::ostream& out);

// {"a", "b", "same", "changes": [...]}, each change with its kind, what it
// is, its place in words, its path in each book as the JSON export spells
// it, and its fields with their old and new values.
Json BookDiffToJson(const std::vector<BookChange>& changes,
                    const std::string& a_name, const std::string& b_name);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_BOOK_DIFF_H_
