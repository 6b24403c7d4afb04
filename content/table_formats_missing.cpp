// The build without the translators' libraries: every format but CSV is
// refused with the same words, before anything is read or written.
#include "content/book_error.h"
#include "content/table_formats.h"

namespace mybook::content {

namespace {

// Defines the workbook, XLIFF and PO functions so that callers link unchanged and get a BookError
// when they call one. The parameters are unnamed because none is looked at, so a caller's sink or
// path stays untouched. content/table_po.cpp defines the same two PO functions, so a program can
// link only one of the two files.
[[noreturn]] void Missing(const char* format) {
  throw BookError(std::string("this build has no ") + format +
                  " support (it was built without the libraries it needs); use CSV");
}

}  // namespace

void WriteTableWorkbook(const tagBookInfo&, const unsigned char*, std::uint32_t,
                        const std::string&) {
  Missing("workbook");
}
std::vector<TableChange> ReadTableWorkbook(const tagBookInfo&, const unsigned char*,
                                              std::uint32_t, std::string_view) {
  // No return value is needed here: Missing is [[noreturn]], so control cannot run off the end of
  // this function.
  Missing("workbook");
}
void WriteTableXliff(const tagBookInfo&, const unsigned char*, std::uint32_t,
                     const TableLanguages&, ByteSink*) {
  Missing("XLIFF");
}
std::vector<TableChange> ReadTableXliff(const tagBookInfo&, const unsigned char*,
                                           std::uint32_t, std::string_view) {
  Missing("XLIFF");
}
void WriteTablePo(const tagBookInfo&, const unsigned char*, std::uint32_t,
                  const TableLanguages&, const std::string&) {
  Missing("PO");
}
std::vector<TableChange> ReadTablePo(const tagBookInfo&, const unsigned char*, std::uint32_t,
                                        const std::string&) {
  Missing("PO");
}

}  // namespace mybook::content
