// The book a translators' file makes: its changes set through the edit
// model in a document opened from the book's image, then the document's
// bytes as a save writes them. A refusal throws BookError("WHERE: ...").
#ifndef MYBOOK_TESTS_SUPPORT_APPLIED_TABLE_H_
#define MYBOOK_TESTS_SUPPORT_APPLIED_TABLE_H_

#include <string>
#include <vector>

#include "content/book_error.h"
#include "document/document.h"
#include "document/table_apply.h"
#include "testing/memory_sink.h"

namespace mybook::test {

inline std::vector<unsigned char> AppliedImage(const std::vector<unsigned char>& image,
                                               const std::vector<content::TableChange>& changes) {
  Document doc;
  const Status opened = OpenBookBytes(image.data(), image.size(), nullptr, 0, &doc);
  if (!opened.ok()) throw content::BookError("open: " + opened.message());
  std::string where;
  BookEditor editor(&doc);
  const Status applied = ApplyTableChanges(changes, &editor, &where);
  if (!applied.ok()) throw content::BookError(where + ": " + applied.message());
  std::vector<unsigned char> bytes;
  MemorySink sink(&bytes);
  const Status written = WriteBook(doc, &sink);
  if (!written.ok()) throw content::BookError("write: " + written.message());
  return bytes;
}

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_APPLIED_TABLE_H_
