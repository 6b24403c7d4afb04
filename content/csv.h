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
  // How many fields the line has: more than `fields` holds where the
  // reader was told to keep fewer.
  std::size_t count = 0;
};

// Reads `text` (UTF-8, a byte-order mark at its start skipped) one record
// at a time, so that what it holds is one record, never the table. A last
// line end is optional; empty lines are no records. Throws
// BookError("line L, column C: ...") for a quote inside an unquoted field,
// text behind a closing quote, a quoted field left open at the end, or
// bytes that are not UTF-8 (all checked before the first record).
class CsvReader {
 public:
  explicit CsvReader(std::string_view text);

  // The next record into `*record`, keeping at most `keep` of its fields
  // (the others only counted); false at the end of the text.
  bool Next(CsvRecord* record, std::size_t keep = static_cast<std::size_t>(-1));
  // Where the reader stands: the start of the next record.
  CsvPosition at() const { return at_; }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
  CsvPosition at_;
};

// Every record of `text`, as CsvReader reads them.
std::vector<CsvRecord> ReadCsv(std::string_view text);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_CSV_H_
