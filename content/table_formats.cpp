// Which format a file's name asks for, whether this build has it, and the
// reader of the formats read from their bytes.
#include "content/table_formats.h"

#include <cctype>

#include "content/text_table.h"

namespace mybook::content {

namespace {

// Maps a file name to a table format by its ending, and a format to its display name, its
// availability and its reader. Only the name's characters are lowered, so each suffix in the list
// must itself be lower case; "BOOK.XLF" then matches ".xlf". The formats do not share one reader
// signature, which is why PO has no branch in ReadTableBytes.
bool EndsWith(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = name[name.size() - suffix.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

bool TableFormatOfName(std::string_view name, TableFormat* format) {
  struct Suffix {
    const char* text;
    TableFormat format;
  };
  static constexpr Suffix kSuffixes[] = {{".csv", TableFormat::kCsv},
                                         {".xlsx", TableFormat::kWorkbook},
                                         {".xlf", TableFormat::kXliff},
                                         {".xliff", TableFormat::kXliff},
                                         {".po", TableFormat::kPo}};
  for (const Suffix& s : kSuffixes) {
    // The first match wins, and `*format` is written only then, so a caller's value survives an
    // unknown name.
    if (EndsWith(name, s.text)) {
      *format = s.format;
      return true;
    }
  }
  return false;
}

const char* TableFormatName(TableFormat format) {
  switch (format) {
    case TableFormat::kCsv: return "CSV";
    case TableFormat::kWorkbook: return "workbook";
    case TableFormat::kXliff: return "XLIFF";
    case TableFormat::kPo: return "PO";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}

bool TableFormatBuiltIn(TableFormat format) {
#ifdef MYBOOK_TRANSLATOR_FORMATS
  (void)format;
  return true;
#else
  return format == TableFormat::kCsv;
#endif
}

std::vector<TableChange> ReadTableBytes(TableFormat format, const tagBookInfo& book,
                                        const unsigned char* image, std::uint32_t length,
                                        std::string_view bytes) {
  switch (format) {
    case TableFormat::kWorkbook: return ReadTableWorkbook(book, image, length, bytes);
    case TableFormat::kXliff: return ReadTableXliff(book, image, length, bytes);
    // This branch takes whatever has no case of its own, so kPo would be parsed as CSV; callers
    // must send PO to ReadTablePo.
    default: return ReadTextTable(book, image, length, bytes);
  }
}

}  // namespace mybook::content
