// The edit model of an open Document: every text (a sentence's five, the
// book's name, a lesson's and an article's titles) set from UTF-16 or
// UTF-8, every number set by its field's name, records inserted, removed
// and moved, and undo and redo of all of it.
//
// A new or changed text goes behind the image's pool, one copy per distinct
// text while the document is open; a text the book already holds is
// reused. A new record gets empty texts, never a reference into the header.
// Every edit is all or nothing: a refused one leaves the document (tree and
// image) byte for byte as it was. An untouched document saves byte for byte.
#ifndef MYBOOK_DOCUMENT_BOOK_EDITS_H_
#define MYBOOK_DOCUMENT_BOOK_EDITS_H_

#include <cstdint>
#include <string_view>

#include "document/document.h"

namespace mybook {

// The values are mybook_section's.
enum class Section : std::uint8_t { kKeySentences = 1, kDialogs = 2, kFreeDialog = 3, kReading = 4 };

enum class RecordKind : std::uint8_t { kBook, kLesson, kDialog, kArticle, kParagraph, kSentence };

// A record of the tree, by list indexes (0-based):
//   kBook       nothing
//   kLesson     lesson
//   kDialog     lesson, item (the dialog)
//   kArticle    lesson, item (the article)
//   kParagraph  lesson, item (the article), paragraph
//   kSentence   lesson, section, then item for kDialogs and kReading,
//               paragraph for kReading, and index in its list
// For an insert, the last index is where the new record goes (up to the
// list's size); for a move's destination, where it stands afterwards.
struct Place {
  RecordKind kind = RecordKind::kBook;
  std::uint32_t lesson = 0;
  Section section = Section::kKeySentences;
  std::uint32_t item = 0;
  std::uint32_t paragraph = 0;
  std::uint32_t index = 0;
};

class BookEditor {
 public:
  // The editor keeps `doc` for its life, and the history of its edits.
  // REQUIRES: `doc` outlives the editor and is changed through it alone.
  explicit BookEditor(Document* doc);

  // A text field by its field-list name: a sentence's "English",
  // "PartEnglish", "Chinese", "AsrBnf", "WaveFileName"; a title's
  // "BookName", "LessonEn", "LessonCn", "ReadingTitleEn" (at most 100
  // units). kInvalid for a 0 unit, an unpaired surrogate in UTF-8, a field
  // the record lacks; kRange for a place past its list; kTooLarge for a
  // title past 100 units or a book past 2 GiB - 1 bytes.
  Status SetText(const Place& place, std::string_view field, std::u16string_view text);
  Status SetTextUtf8(const Place& place, std::string_view field, std::string_view utf8);
  // The text as a reader sees it (the string at the reference, the title up
  // to its first 0 unit).
  Status GetText(const Place& place, std::string_view field, std::u16string* text) const;

  // A number field by its field-list name ("SentenceId", "Interval",
  // "Role", "BookId", "Grade", "Aux2", "Reserve1", ...), range-checked
  // against its type (a Role is one unit: 0..65535).
  Status SetNumber(const Place& place, std::string_view field, std::int64_t value);

  // A new record of zeros with empty texts at `place`.
  Status Insert(const Place& place);
  Status Remove(const Place& place);
  // To another place of the same kind, in the same list or another.
  Status Move(const Place& from, const Place& to);

  // Edits between Begin and Commit are one step of the history, all or
  // nothing: Rollback (or a failed edit the caller gives up on) undoes the
  // ones already made. Groups do not nest.
  void Begin();
  void Commit();
  void Rollback();

  bool CanUndo() const;
  bool CanRedo() const;
  Status Undo();  // kRange with nothing to undo
  Status Redo();

  // Keeps only the strings some reference reaches, each once, laid out as a
  // freshly built book lays them. Clears the history.
  Status Compact();
};

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_BOOK_EDITS_H_
