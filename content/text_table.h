// A book's texts as a table for translators and proofreaders: RFC 4180 CSV
// in UTF-8 with a byte-order mark, one row for each sentence with its place
// and its five texts, and rows of their own for the titles. A table edited
// in a spreadsheet program is taken back into the book it came from.
//
// Columns: Lesson (the lesson's id), Section (Book, Lesson, or the name of
// the lesson's list: KeySentences, Dialogs, FreeDialog, ReadingArticles),
// Group (the dialog's or article's id), Paragraph (counted from 1), Sentence
// (the sentence's id), then the five texts by their field names. The book's
// name and an article's title stand in the English column of their row, a
// lesson's titles in its English and Chinese columns. Where a book repeats
// a place, the later rows' own id carries "#N" (content/table_rows.h).
//
// A text that begins with = + - @, a tab, a carriage return or a quote mark
// stands behind a quote mark of its own, which spreadsheet programs read as
// "this is text"; apply takes a cell's leading quote mark as that guard.
#ifndef MYBOOK_CONTENT_TEXT_TABLE_H_
#define MYBOOK_CONTENT_TEXT_TABLE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "book/records.h"
#include "content/table_rows.h"
#include "image/byte_sink.h"

namespace mybook::content {

// Writes the table of the tree and `length`-byte image of a loaded book. A
// text that is not valid UTF-16 shows each unpaired surrogate as \uD800;
// such a cell is taken back only unchanged.
void WriteTextTable(const tagBookInfo& book, const unsigned char* image,
                    std::uint32_t length, ByteSink* out);

// The texts of `csv` (a table that WriteTextTable wrote for this book,
// edited) that differ from the book's, for the edit model to set
// (document/table_apply.h): none for a table applied without edits. Every
// row must stand where the book has it, with its place unchanged.
//
// The CSV is read a record at a time and stops at the first row past the
// book's last. Throws BookError("line L, column C: ...") for the first row
// that does not apply, so that nothing is set unless every row applies: a
// row out of place or missing, a changed id, a text where the row has none,
// a title longer than 100 units, a cell that is not UTF-8 or holds a NUL,
// and a changed cell that a spreadsheet program seems to have made of the
// text (content/spreadsheet_changes.h: a formula or its value, leading
// zeros dropped, a date, a percentage, a currency sign dropped, scientific
// notation, a boolean in capitals, tabs dropped).
std::vector<TableChange> ReadTextTable(const tagBookInfo& book, const unsigned char* image,
                                          std::uint32_t length, std::string_view csv);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_TEXT_TABLE_H_
