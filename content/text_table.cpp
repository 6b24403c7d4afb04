// The CSV table: export prints the shared rows (content/table_rows.h), each
// text guarded against a spreadsheet's formulas; apply reads the CSV one
// record at a time and holds each against the row of the book at the same
// position, so that it keeps one record, never the table.
#include "content/text_table.h"

#include <string>

#include "content/book_error.h"
#include "content/csv.h"
#include "content/spreadsheet_changes.h"
#include "content/table_rows.h"
#include "content/text_codec.h"

namespace mybook::content {

namespace {

// Prints a book's rows as CSV and turns an edited copy back into a list of changes. Both
// directions rely on one layout: the place columns first, then the texts, under the names from
// TableHeader. Export guards the texts and sends them out in pieces. Import checks the header,
// then walks the records in step with the rows held by TableEdits, which gathers the changed texts
// until Take hands them over. The first mismatch throws a BookError with its position.
std::string Where(const CsvPosition& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

void CheckHeader(const CsvRecord& head) {
  const std::vector<std::string>& header = TableHeader();
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i >= head.fields.size() || head.fields[i].text != header[i]) {
      // A missing column has no position of its own, so the error points at the record instead.
      const CsvPosition at = i < head.fields.size() ? head.fields[i].at : head.at;
      throw BookError(Where(at) + ": the header must be " + header[i] + " here");
    }
  }
  // The loop has already thrown for missing or wrong columns, so only a surplus is left. Indexing
  // the extra field needs the caller to have read the record with room for one more than the
  // header.
  if (head.count > header.size()) {
    throw BookError(Where(head.fields[header.size()].at) + ": the header has a column too many");
  }
}

}  // namespace

void WriteTextTable(const tagBookInfo& book, const unsigned char* image,
                    std::uint32_t length, ByteSink* out) {
  const std::vector<TableRow> rows = TableRows(book);
  TableTexts texts(image, length);
  std::string text = "\xEF\xBB\xBF";
  auto flush = [&](bool last) {
    // Text gathers until it reaches 64 KiB, so the sink gets few large pieces; the closing call
    // with `last` set sends whatever remains.
    if (text.size() < (1u << 16) && !last) return;
    out->Put(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    text.clear();
  };
  const std::vector<std::string>& header = TableHeader();
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i) text.push_back(',');
    AppendCsvField(header[i], &text);
  }
  text.append("\r\n");
  for (const TableRow& row : rows) {
    for (std::size_t i = 0; i < kPlaceColumns; ++i) {
      if (i) text.push_back(',');
      AppendCsvField(row.place[i], &text);
    }
    for (std::size_t c = 0; c < kTableTexts; ++c) {
      text.push_back(',');
      // Only texts are guarded. Place cells are written as they are, and ReadTextTable compares
      // them without removing a guard.
      AppendCsvField(GuardCell(texts.Of(row, c)), &text);
    }
    text.append("\r\n");
    flush(false);
  }
  flush(true);
}

std::vector<TableChange> ReadTextTable(const tagBookInfo& book, const unsigned char* image,
                                          std::uint32_t length, std::string_view csv) {
  const std::vector<std::string>& header = TableHeader();
  const std::size_t width = header.size();
  CsvReader reader(csv);
  CsvRecord record;
  // One more field than a row has is kept, for the message that names it.
  if (!reader.Next(&record, width + 1)) throw BookError("line 1, column 1: the table is empty");
  CheckHeader(record);

  TableEdits edits(book, image, length);
  const std::vector<TableRow>& rows = edits.rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!reader.Next(&record, width + 1)) {
      // `r` rows have matched so far, so a table that stops after 7 of 10 rows reports 3 missing.
      throw BookError("line " + std::to_string(reader.at().line) +
                      ", column 1: the table ends before the book: " +
                      std::to_string(rows.size() - r) + " rows are missing");
    }
    const TableRow& row = rows[r];
    // This must come before the loops below, which index the fields up to `width` without a check.
    if (record.count != width) {
      throw BookError(Where(record.at) + ": the row has " + std::to_string(record.count) +
                      " cells, not " + std::to_string(width));
    }
    for (std::size_t i = 0; i < kPlaceColumns; ++i) {
      if (record.fields[i].text == row.place[i]) continue;
      throw BookError(Where(record.fields[i].at) + ": " + kPlaceNames[i] + " must be \"" +
                      row.place[i] + "\" here, as in the book; the table's rows, places and "
                      "ids are the book's and cannot change");
    }
    for (std::size_t c = 0; c < kTableTexts; ++c) {
      const CsvField& field = record.fields[kPlaceColumns + c];
      const CellValue cell = UnguardCell(field.text);
      const std::string& shown = edits.Shown(r, c);
      // The comparison is with the text as the table shows it, so an untouched cell is no change,
      // even where a lone surrogate was written as an escape.
      if (cell.text == shown) continue;
      if (RowHasText(row, c)) {
        // An empty result means the edit does not look like a spreadsheet's doing. Columns where
        // the row has no text skip this test and go straight to Set.
        const std::string change = SpreadsheetChange(shown, cell);
        if (!change.empty()) {
          throw BookError(Where(field.at) + ": \"" + EscapeControls(field.text) +
                          "\" looks like what a spreadsheet program made of \"" +
                          EscapeControls(shown) + "\" (" + change +
                          "); give a text that begins with = + - @ or ' behind a ' of its own, "
                          "or use the workbook (.xlsx), which keeps texts as they are");
        }
      }
      edits.Set(r, c, cell.text, Where(field.at));
    }
  }
  // A single field is enough here: only the existence of another record and its position matter.
  if (reader.Next(&record, 1)) {
    throw BookError(Where(record.at) + ": the table goes on past the book's last row");
  }
  // Reached only when every row has passed, so an exception above leaves the caller with no
  // changes rather than some of them.
  return edits.Take();
}

}  // namespace mybook::content
