// The rows every translators' file is made of, whatever its format: one for
// the book's name, one for each lesson's titles, one for each article's
// title, one for each sentence, in image order. Each row has its place (the
// five place columns) and the texts it shows; the edits a file brings back
// are held against the same rows, one by one, and go into a copy of the
// book, so that a file refused half way changes nothing.
//
// A place is unique in its book: where a book repeats one (two key
// sentences with the same id, two lessons with the same id), the record's
// own id of the later rows carries "#N" for its N-th occurrence, so that
// rows swapped in a file are told apart and refused.
#ifndef MYBOOK_CONTENT_TABLE_ROWS_H_
#define MYBOOK_CONTENT_TABLE_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book/records.h"

namespace mybook::content {

// The text columns: the sentence's string references, in record order.
constexpr std::size_t kTableTexts = 5;
constexpr std::size_t kEnglishColumn = 0;
constexpr std::size_t kPartEnglishColumn = 1;
constexpr std::size_t kChineseColumn = 2;
constexpr std::size_t kAsrBnfColumn = 3;
constexpr std::size_t kWaveColumn = 4;

enum PlaceColumn { kLesson, kSection, kGroup, kParagraph, kSentence, kPlaceColumns };
extern const char* const kPlaceNames[kPlaceColumns];

// The header: the place columns, then the text columns by field name.
const std::vector<std::string>& TableHeader();

enum class RowKind { kBook, kLesson, kArticle, kSentence };

struct TableRow {
  RowKind kind = RowKind::kBook;
  // Where the row's record stands in the tree, by list indexes: its
  // lesson (but for kBook), the section of a sentence (1 key sentences, 2
  // dialogs, 3 free dialog, 4 reading), the dialog or article, the
  // paragraph, and the sentence's index in its list.
  std::uint32_t lesson_index = 0;
  std::uint8_t section = 0;
  std::uint32_t item = 0;
  std::uint32_t paragraph_index = 0;
  std::uint32_t index = 0;
  std::string place[kPlaceColumns];
  // For each text column: the title it shows, or null (then the sentence's
  // reference of that column, for a sentence row).
  const MyBookChar* titles[kTableTexts] = {};
  const tagSentenceBinary* sentence = nullptr;
};

// The field-list name of `row`'s text in `column` ("English", "LessonCn",
// "BookName", ...); null where the row has no such text.
const char* RowFieldName(const TableRow& row, std::size_t column);

// The rows of `book`, pointers into it.
std::vector<TableRow> TableRows(const tagBookInfo& book);

// Whether `row` has a text in `column`.
bool RowHasText(const TableRow& row, std::size_t column);

// The column a translation goes into: Chinese for a sentence and a
// lesson, the text itself for the book's name and an article's title.
std::size_t TargetColumn(const TableRow& row);

// The place as one id: "Book", "L3", "L3/KeySentences/S101",
// "L3/Dialogs/G1/S201", "L3/ReadingArticles/G1", "L3/ReadingArticles/G1/P2/S401".
std::string PlaceId(const TableRow& row);

// The texts of the rows as the files show them: UTF-8, an unpaired
// surrogate as \uD800 (such a text is taken back only unchanged).
class TableTexts {
 public:
  TableTexts(const unsigned char* image, std::uint32_t length) : image_(image), length_(length) {}

  // The text of `row`'s `column` (empty where it has none); valid until the
  // next call.
  const std::string& Of(const TableRow& row, std::size_t column);

 private:
  const unsigned char* image_;
  std::uint32_t length_;
  std::u16string units_;
  std::string text_;
};

// What a translator reads beside a row's English and does not edit: a
// sentence's PartEnglish, AsrBnf and WaveFileName, its id, and the English
// title of the lesson of a sentence or an article; each with its name, the
// empty ones left out.
struct RowNote {
  std::string name;
  std::string text;
};
void RowNotes(const tagBookInfo& book, const TableRow& row, TableTexts* texts,
              std::vector<RowNote>* notes);

// One text a file changes: the row's record and field, the new text, and
// where the file gives it, for a message.
struct TableChange {
  TableRow row;  // its pointers are into the book the file was read against
  std::size_t column = 0;
  std::string text;  // UTF-8
  std::string where;
};

// The edits a file brings back, held against the rows of the book one by
// one. Nothing is changed in the book: the changes go to the edit model
// (document/table_apply.h), all or none.
class TableEdits {
 public:
  TableEdits(const tagBookInfo& book, const unsigned char* image, std::uint32_t length);
  TableEdits(const TableEdits&) = delete;
  TableEdits& operator=(const TableEdits&) = delete;

  const std::vector<TableRow>& rows() const { return rows_; }
  // The text the book has in `row`'s `column`, as Of shows it.
  const std::string& Shown(std::size_t row, std::size_t column);

  // Takes `text` (UTF-8) as the text of `row`'s `column`; the same text as
  // the book's changes nothing. Throws BookError(where + ": ...") for a row
  // without that text, bytes that are not UTF-8, a NUL, or a title past 100
  // units.
  void Set(std::size_t row, std::size_t column, std::string_view text, const std::string& where);

  std::vector<TableChange> Take() { return std::move(changes_); }

 private:
  std::vector<TableRow> rows_;
  TableTexts texts_;
  std::vector<TableChange> changes_;
};

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_TABLE_ROWS_H_
