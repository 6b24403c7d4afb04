// The CSV writer and a reader that walks the text once, byte by byte,
// keeping the line and the column of every field it starts.
#include "content/csv.h"

#include <utf8.h>

#include "content/book_error.h"

namespace mybook::content {

namespace {

std::string Where(const CsvPosition& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

}  // namespace

void AppendCsvField(std::string_view field, std::string* out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(field);
    return;
  }
  out->push_back('"');
  for (const char c : field) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::vector<CsvRecord> ReadCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const auto invalid = utf8::find_invalid(text.begin(), text.end());
  if (invalid != text.end()) {
    CsvPosition at;
    for (auto p = text.begin(); p != invalid; ++p) {
      if (*p == '\n') {
        ++at.line;
        at.column = 1;
      } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
        ++at.column;
      }
    }
    throw BookError(Where(at) + ": the bytes are not UTF-8");
  }

  std::vector<CsvRecord> records;
  CsvRecord record;
  CsvField field;
  CsvPosition at;
  bool in_field = false;   // a field has begun on this record
  bool quoted = false;     // inside quotes
  bool closed = false;     // behind a closing quote
  auto end_field = [&] {
    record.fields.push_back(std::move(field));
    field = CsvField{};
    in_field = false;
    closed = false;
  };
  auto end_record = [&] {
    if (in_field || !record.fields.empty()) end_field();
    // A line without a field, or with one empty field, is an empty line.
    if (record.fields.size() > 1 ||
        (record.fields.size() == 1 && !record.fields[0].text.empty())) {
      records.push_back(std::move(record));
    }
    record = CsvRecord{};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_field) {
      in_field = true;
      field.at = at;
      if (record.fields.empty()) record.at = at;
      if (c == '"') {
        quoted = true;
        ++at.column;
        continue;
      }
    }
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.text.push_back('"');
          ++i;
          at.column += 2;
          continue;
        }
        quoted = false;
        closed = true;
        ++at.column;
        continue;
      }
      field.text.push_back(c);
      if (c == '\n') {
        ++at.line;
        at.column = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++at.column;
      }
      continue;
    }
    if (c == ',') {
      end_field();
      ++at.column;
      field.at = at;  // where the next field begins, even an empty last one
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_record();
      ++at.line;
      at.column = 1;
      continue;
    }
    if (closed) throw BookError(Where(at) + ": text after a closing quote");
    if (c == '"') throw BookError(Where(at) + ": a quote inside a field that is not quoted");
    field.text.push_back(c);
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++at.column;
  }
  if (quoted) throw BookError(Where(field.at) + ": a quoted field is never closed");
  if (in_field || !record.fields.empty()) end_record();
  return records;
}

}  // namespace mybook::content
