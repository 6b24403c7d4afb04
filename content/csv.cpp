// The CSV writer and a reader that walks the text once, byte by byte, a
// record at a time, keeping the line and the column of every field it
// starts.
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

CsvReader::CsvReader(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  const auto invalid = utf8::find_invalid(text_.begin(), text_.end());
  if (invalid != text_.end()) {
    CsvPosition at;
    for (auto p = text_.begin(); p != invalid; ++p) {
      if (*p == '\n') {
        ++at.line;
        at.column = 1;
      } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
        ++at.column;
      }
    }
    throw BookError(Where(at) + ": the bytes are not UTF-8");
  }
}

bool CsvReader::Next(CsvRecord* out, std::size_t keep) {
  const std::string_view text = text_;
  CsvRecord& record = *out;
  CsvField field;
  CsvPosition& at = at_;
  bool in_field = false;   // a field has begun on this record
  bool quoted = false;     // inside quotes
  bool closed = false;     // behind a closing quote
  bool done = false;       // a record with something in it has ended
  auto reset = [&] {
    record.fields.clear();
    record.count = 0;
  };
  reset();
  auto end_field = [&] {
    if (record.fields.size() < keep) {
      record.fields.push_back(std::move(field));
    }
    ++record.count;
    field = CsvField{};
    in_field = false;
    closed = false;
  };
  auto end_record = [&] {
    if (in_field || record.count) end_field();
    // A line without a field, or with one empty field, is an empty line.
    if (record.count > 1 || (record.count == 1 && !record.fields.empty() &&
                             !record.fields[0].text.empty())) {
      done = true;
    } else {
      reset();
    }
  };
  std::size_t& i = i_;
  for (; i < text.size() && !done; ++i) {
    const char c = text[i];
    if (!in_field) {
      in_field = true;
      field.at = at;
      if (record.count == 0) record.at = at;
      if (c == '"') {
        quoted = true;
        ++at.column;
        continue;
      }
    }
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          if (record.fields.size() < keep) field.text.push_back('"');
          ++i;
          at.column += 2;
          continue;
        }
        quoted = false;
        closed = true;
        ++at.column;
        continue;
      }
      if (record.fields.size() < keep) field.text.push_back(c);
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
    if (record.fields.size() < keep) field.text.push_back(c);
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++at.column;
  }
  if (done) return true;
  if (quoted) throw BookError(Where(field.at) + ": a quoted field is never closed");
  if (in_field || record.count) end_record();
  return done;
}

std::vector<CsvRecord> ReadCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvReader reader(text);
  CsvRecord record;
  while (reader.Next(&record)) records.push_back(std::move(record));
  return records;
}

}  // namespace mybook::content
