// The translators' files beside the CSV (content/text_table.h), each made
// of the same rows (content/table_rows.h) and taken back with the same
// refusals: a row or unit out of place or missing, a changed place, a text
// that cannot be a book's. Each reader gives the changed texts for the
// edit model (document/table_apply.h) and throws before it gives any where
// a row does not apply; an unedited file gives none.
//
//   workbook  Office Open XML (.xlsx): one sheet, every cell text, the
//             header and the place columns frozen, shaded and locked (the
//             sheet protected without a password), widths fitted
//   XLIFF     1.2 (.xlf, .xliff): a trans-unit for each row with an English
//             text, the place as its id, the English as source, the
//             Chinese as target (the text itself for a title with no
//             Chinese), the other texts and the ids as notes
//   PO        gettext (.po): the same units as msgctxt (the place), msgid,
//             msgstr, the notes as extracted comments
//
// A unit of XLIFF or PO without a translation (no target, an empty
// msgstr) leaves the book's text as it is.
#ifndef MYBOOK_CONTENT_TABLE_FORMATS_H_
#define MYBOOK_CONTENT_TABLE_FORMATS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book/records.h"
#include "content/table_rows.h"
#include "image/byte_sink.h"

namespace mybook::content {

enum class TableFormat { kCsv, kWorkbook, kXliff, kPo };

// The format a file's name ends in (.csv, .xlsx, .xlf or .xliff, .po; case
// aside); false for any other name.
bool TableFormatOfName(std::string_view name, TableFormat* format);
// "CSV", "workbook", "XLIFF", "PO".
const char* TableFormatName(TableFormat format);

// Whether this build reads and writes `format` (CSV always; the others
// need their libraries, which a build may leave out).
bool TableFormatBuiltIn(TableFormat format);

// The languages XLIFF and PO name.
struct TableLanguages {
  std::string source = "en";
  std::string target = "zh";
};

// Writes the workbook to the file at `path` (the library writes files
// only). Throws BookError for a text longer than a cell holds (32,767
// characters), a book of more rows than a sheet holds, or a failed write.
void WriteTableWorkbook(const tagBookInfo& book, const unsigned char* image,
                        std::uint32_t length, const std::string& path);
// Reads what LibreOffice, Gnumeric and Excel save: shared and inline
// strings, rich text runs joined, the first sheet; a text whose line ends
// a program made LF and whose tabs it dropped stays the book's. Throws
// BookError("cell F12: ...") for a row that does not apply, a cell holding
// a formula, a number or a boolean where a text changed, and for a file
// that is not a workbook.
std::vector<TableChange> ReadTableWorkbook(const tagBookInfo& book, const unsigned char* image,
                                              std::uint32_t length, std::string_view xlsx);

void WriteTableXliff(const tagBookInfo& book, const unsigned char* image, std::uint32_t length,
                     const TableLanguages& languages, ByteSink* out);
// Takes back the targets alone. Throws BookError("line L, column C: ...").
std::vector<TableChange> ReadTableXliff(const tagBookInfo& book, const unsigned char* image,
                                           std::uint32_t length, std::string_view xliff);

// Writes and reads the file at `path` (gettext's library reads and writes
// files only). Throws BookError("line L: ...").
void WriteTablePo(const tagBookInfo& book, const unsigned char* image, std::uint32_t length,
                  const TableLanguages& languages, const std::string& path);
std::vector<TableChange> ReadTablePo(const tagBookInfo& book, const unsigned char* image,
                                        std::uint32_t length, const std::string& path);

// The reader of `format` over the file's bytes: the CSV's, the workbook's
// or XLIFF's. REQUIRES: `format` is not kPo, whose library reads files by
// name alone (ReadTablePo).
std::vector<TableChange> ReadTableBytes(TableFormat format, const tagBookInfo& book,
                                        const unsigned char* image, std::uint32_t length,
                                        std::string_view bytes);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_TABLE_FORMATS_H_
