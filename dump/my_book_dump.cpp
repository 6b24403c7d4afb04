// CMyBook::Dump: the text report of the held book, written to a file that is
// created or truncated. The report reaches the file in large blocks, so the
// memory it takes stays small whatever the size of the book.
#include <memory>
#include <string>

#include "book/MyBook.h"
#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "platform/native_path.h"
#include "platform/output_stream.h"

void CMyBook::Dump(const MyBookChar* path) {
  std::string native;
  if (!mybook::ToNativePath(path, &native)) return;
  const std::unique_ptr<mybook::OutputStream> stream =
      mybook::OutputStream::Open(native);
  if (!stream) return;
  mybook::Utf16Text text(stream.get());
  mybook::FormatBookReport(m_bookInfo, m_pData, m_pData ? m_dataLen : 0,
                           &text);
  text.Drain();
  // A failed write or close is not reported: the file may end short.
  stream->Commit();
}
