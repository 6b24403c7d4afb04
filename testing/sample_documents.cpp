// Documents from sample books, and their saved bytes.
#include "testing/sample_documents.h"

#include <cstdint>

#include "document/document_access.h"
#include "image/book_writer.h"
#include "testing/memory_sink.h"

namespace mybook::test {

// Copies a sample's tree and image into a Document as they stand, with no parse, so the tree must
// already match the image, and lays a Document out as book file bytes in memory.
Document DocumentOf(const SampleBook& book) {
  Document doc;
  DocumentAccess::Tree(doc) = book.tree;
  DocumentAccess::Image(doc) = book.image;
  return doc;
}

std::vector<unsigned char> SavedBytes(const Document& doc) {
  const std::vector<unsigned char>& image = doc.image();
  // An empty image goes in as null with size 0, whatever data() would give.
  const unsigned char* data = image.empty() ? nullptr : image.data();
  const auto size = static_cast<std::uint32_t>(image.size());
  BookFileLayout layout;
  std::vector<unsigned char> out;
  if (!LayOutBookFile(doc.tree(), data, size, &layout)) return out;
  MemorySink sink(&out);
  WriteBookFile(doc.tree(), data, size, layout, sink);
  return out;
}

}  // namespace mybook::test
