// The edit model of an open Document: every text (a sentence's five, the
// book's name, a lesson's and an article's titles) set from UTF-16 or
// UTF-8, every number set by its field's name, records inserted, removed
// and moved, and undo and redo of all of it.
//
// A new or changed text goes behind the image's pool, one copy per distinct
// text while the document is open; a text the book already holds in its
// pool is reused. A new record gets empty texts, never a reference into the
// header. Every edit is all or nothing: a refused one leaves the document
// (tree and image) byte for byte as it was. An untouched document saves
// byte for byte.
//
// The image only grows while the editor works on it (undo restores
// references, never bytes), so an offset the editor once found or put in the
// pool keeps its text until Compact.
#ifndef MYBOOK_DOCUMENT_BOOK_EDITS_H_
#define MYBOOK_DOCUMENT_BOOK_EDITS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  // By default the history keeps the newest steps whose changes, with the
  // records that removals took out of the tree, add up to at most this many
  // bytes (each change counted at its size in memory, each record at its
  // size in the image); older steps are forgotten first. A step larger than
  // the bound alone is kept until the next one is made. The texts that
  // undone edits put behind the pool stay in the image (redo points at them
  // again) until Compact.
  static constexpr std::size_t kHistoryBytes = 64u << 20;

  // The editor keeps `doc` for its life, and the history of its edits,
  // bounded by `history_limit` bytes.
  // REQUIRES: `doc` outlives the editor and is changed through it alone,
  // but for numbers and lists changed through tree_for_change() and told
  // with TreeChanged().
  explicit BookEditor(Document* doc, std::size_t history_limit = kHistoryBytes);
  ~BookEditor();
  BookEditor(const BookEditor&) = delete;
  BookEditor& operator=(const BookEditor&) = delete;

  // A text field by its field-list name: a sentence's "English",
  // "PartEnglish", "Chinese", "AsrBnf", "WaveFileName"; a title's
  // "BookName", "LessonEn", "LessonCn", "ReadingTitleEn" (at most 100
  // units). kInvalid for a 0 unit, a field the record lacks, UTF-8 that is
  // not UTF-8 (an encoded surrogate included); kRange for a place past its
  // list; kTooLarge for a title past 100 units or a book past 2 GiB - 1
  // bytes. A text equal to the one the field shows is no edit: it makes no
  // step and leaves the version as it is.
  Status SetText(const Place& place, std::string_view field, std::u16string_view text);
  Status SetTextUtf8(const Place& place, std::string_view field, std::string_view utf8);
  // The text as a reader sees it (the string at the reference, as far as
  // the image holds it; the title up to its first 0 unit).
  Status GetText(const Place& place, std::string_view field, std::u16string* text) const;

  // A number field by its field-list name ("SentenceId", "Interval",
  // "Role", "BookId", "Grade", "Aux1", "Aux2", "Reserve1", ...), range-checked
  // against its type (kRange: a Role is one unit, 0..65535; the others
  // 32-bit signed, Aux2 64 bits). The same value again is no edit.
  Status SetNumber(const Place& place, std::string_view field, std::int64_t value);
  Status GetNumber(const Place& place, std::string_view field, std::int64_t* value) const;

  // A new record of zeros with empty lists and empty texts at `place`.
  Status Insert(const Place& place);
  Status Remove(const Place& place);
  // To another place of the same kind, in the same list or another.
  Status Move(const Place& from, const Place& to);

  // Edits between Begin and Commit are one step of the history, all or
  // nothing: Rollback undoes the ones made since the matching Begin. Groups
  // nest: an inner group's Commit keeps its edits in the outer one's step,
  // an inner Rollback undoes its own edits alone. Undo, Redo and Compact
  // are refused (kInvalid) inside a group.
  void Begin();
  void Commit();
  void Rollback();
  bool InGroup() const { return !marks_.empty(); }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  Status Undo();  // kRange with nothing to undo
  Status Redo();
  // The bytes the history holds, as kHistoryBytes counts them.
  std::size_t history_bytes() const { return history_bytes_; }

  // Keeps only the strings some reference reaches, each once, laid out as a
  // freshly built book lays them. Clears the history.
  Status Compact();

  // To be called when a front end changed numbers or lists through
  // Document::tree_for_change() since the editor's last call: the history
  // is forgotten (its places may name other records now) and the size of
  // the records is counted again. An open group stays open: the front end
  // that changed the tree inside it keeps the places of its edits.
  void TreeChanged();

  struct Change;  // one reversible change of the tree

 private:
  struct Step {
    std::vector<Change> changes;
    std::size_t bytes = 0;
  };

  Status SetPoolText(const Place& place, StringRef tagSentenceBinary::*member,
                     std::u16string_view text);
  // Adds `change` (applied already) to the open step, or makes it a step.
  Status Record(Change&& change);
  void Apply(Change& change, bool forward);
  Status Replay(std::deque<Step>* from, std::deque<Step>* to, bool forward);
  void Forget();
  void Trim();
  void Touched() { ++doc_->version_; }

  // The pool: where a text stands, by its UTF-16LE bytes.
  bool FindText(const std::string& bytes, std::uint32_t* offset) const;
  void IndexText(std::uint32_t offset);
  void IndexLesson(std::uint32_t lesson);
  Status PoolOffset(std::u16string_view text, std::uint32_t* offset);
  void DropTexts(std::size_t size);
  std::uint64_t FileSize() const;
  void Reset();

  Document* doc_;
  std::size_t history_limit_;
  std::uint32_t held_end_ = 0;  // the image's record region ends here
  std::uint64_t region_ = 0;    // the tree's record region, kept as it changes
  std::unordered_multimap<std::size_t, std::uint32_t> texts_;  // hash -> offset
  std::vector<bool> indexed_lessons_;

  std::deque<Step> undo_;
  std::deque<Step> redo_;
  std::size_t history_bytes_ = 0;
  Step open_;
  // Where each open group began: its first change in open_, and the
  // image's size then.
  struct Mark {
    std::size_t changes;
    std::size_t image_size;
  };
  std::vector<Mark> marks_;
};

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_BOOK_EDITS_H_
