// What a spreadsheet program does to a text it reads from a CSV file and
// saves again: it takes "007" for the number 7, "1/2" for a date, "50%" for
// 0.5, "=1+1" for a formula it computes. A CSV cell is guarded against that
// with a leading quote mark, which spreadsheet programs read as "this is
// text"; the table writes every text that begins like a formula (= + - @,
// a tab, a carriage return) or with a quote mark so, and reads a leading
// quote mark as a guard, so that every text goes out and comes back as it
// is.
#ifndef MYBOOK_CONTENT_SPREADSHEET_CHANGES_H_
#define MYBOOK_CONTENT_SPREADSHEET_CHANGES_H_

#include <string>
#include <string_view>

namespace mybook::content {

// `text` as a CSV cell: behind a quote mark where it begins as a formula
// does or with a quote mark.
std::string GuardCell(std::string_view text);

// Whether `text` begins as a formula does in a spreadsheet program.
bool LooksLikeFormula(std::string_view text);

// A cell as read: the text it stands for, and whether it was guarded.
struct CellValue {
  std::string_view text;
  bool guarded = false;
};
CellValue UnguardCell(std::string_view cell);

// For a cell that is not the book's text: what a spreadsheet program seems
// to have made of the book's text, as words for a message ("the number
// 007 with its leading zeros dropped"), or empty for an edit a person
// seems to have made. A guarded cell is always a person's.
std::string SpreadsheetChange(std::string_view book, const CellValue& cell);

// Whether `cell` is `book` as a spreadsheet program keeps any text it
// saves: its line ends made LF, its tabs dropped (LibreOffice does both).
// Such a cell stands for the book's text unchanged.
bool SameButForLineEndsAndTabs(std::string_view book, std::string_view cell);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_SPREADSHEET_CHANGES_H_
