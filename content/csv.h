// RFC 4180 CSV as spreadsheet programs read and write it: fields separated
// by commas, records by CR LF (a bare LF is taken too), a field quoted when
// it holds a comma, a quote or a line break, a quote inside one doubled.
// The reader reports every fault with its line and column.
#ifndef MYBOOK_CONTENT_CSV_H_
#define MYBOOK_CONTENT_CSV_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mybook::content {

// Appends `field` to `out` as one CSV field, quoted where it must be.
void AppendCsvField(std::string_view field, std::string* out);

// Where a field starts: the 1-based line of the text and the 1-based column
// in characters.
struct CsvPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

struct CsvField {
  std::string text;  // unquoted
  CsvPosition at;
};

struct CsvRecord {
  std::vector<CsvField> fields;
  CsvPosition at;
};

// Reads `text` (UTF-8, a byte-order mark at its start skipped) into records.
// A last line end is optional; empty lines are no records. Throws
// BookError("line L, column C: ...") for a quote inside an unquoted field,
// text behind a closing quote, a quoted field left open at the end, or
// bytes that are not UTF-8.
std::vector<CsvRecord> ReadCsv(std::string_view text);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_CSV_H_
