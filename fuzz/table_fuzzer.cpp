// Fuzz target: any bytes as a translators' file of the worked example book:
// the first byte picks the reader (CSV, XLIFF, workbook), the rest is the
// file. A refused file throws BookError and nothing else; an accepted one
// gives changes that the edit model takes (or refuses with a Status), and a
// book whose changed texts read back as the file gave them.
//
// The seeds are the book's own three files behind their selector byte, in
// fuzz/corpus/table_fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/book_error.h"
#include "content/table_formats.h"
#include "content/text_table.h"
#include "document/document.h"
#include "document/table_apply.h"
#include "fuzz/fuzz_support.h"
#include "testing/memory_sink.h"
#include "testing/sample_books.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mybook;
  using fuzz::Check;
  static const test::SampleBook book = test::WorkedExampleBook();
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto length = static_cast<std::uint32_t>(book.image.size());
  std::vector<content::TableChange> changes;
  try {
    switch (data[0] % 3) {
      case 0:
        changes = content::ReadTextTable(book.tree, book.image.data(), length, file);
        break;
      case 1:
        changes = content::ReadTableXliff(book.tree, book.image.data(), length, file);
        break;
      default:
        changes = content::ReadTableWorkbook(book.tree, book.image.data(), length, file);
    }
  } catch (const content::BookError&) {
    return 0;
  }
  Document doc;
  Check(OpenBookBytes(book.image.data(), book.image.size(), nullptr, 0, &doc).ok(),
        "the sample book opens");
  BookEditor editor(&doc);
  const Status applied = ApplyTableChanges(changes, &editor);
  if (!applied.ok()) {
    std::vector<unsigned char> bytes;
    MemorySink sink(&bytes);
    Check(WriteBook(doc, &sink).ok() && bytes == book.image, "a refused apply changes nothing");
    return 0;
  }
  // Each change reads back from the document as the file gave it.
  content::TableTexts texts(doc.image().data(), static_cast<std::uint32_t>(doc.image().size()));
  const std::vector<content::TableRow> rows = content::TableRows(doc.tree());
  for (const content::TableChange& change : changes) {
    for (const content::TableRow& row : rows) {
      if (content::PlaceId(row) != content::PlaceId(change.row)) continue;
      const std::string& now = texts.Of(row, change.column);
      bool later = false;  // a later change of the same text wins
      for (const content::TableChange& other : changes) {
        later = later || (&other > &change && content::PlaceId(other.row) ==
                          content::PlaceId(change.row) && other.column == change.column);
      }
      Check(later || now == change.text, "a changed text reads back as the file gave it");
    }
  }
  return 0;
}
