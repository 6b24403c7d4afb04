// CMyBook's members that write files. A save is the core's one save
// (document/save_rule.h), with each sentence put by OutputSentenceBinary;
// the report goes through the core's sink over the platform's stream. None
// of them reports a failure.
#include <cstddef>
#include <memory>

#include "book/MyBook.h"
#include "document/save_rule.h"
#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "image/book_writer.h"
#include "image/directory_walk.h"
#include "image/record_region.h"
#include "platform/directory.h"
#include "platform/large_buffer.h"
#include "platform/output_stream.h"

static_assert(mybook::Utf16Text::kDrainAlignment ==
                  static_cast<std::size_t>(mybook::kBufferAlignment),
              "the report's blocks and the large buffers start on a page");

void CMyBook::BinToFile(const MyBookChar* path) {
  if (!path) return;
  MyCreateDirectoryWithFileName(path);
  // Each sentence is written with OutputSentenceBinary, but for a run of
  // sentences whose memory holds their records, which goes in one piece:
  // the same bytes.
  struct PutSentence {
    CMyBook* book;
    void operator()(mybook::ByteSink& out, const tagSentenceBinary& sentence) const {
      // It only reads the sentence; a copy to drop the const would cost a
      // record's copy per sentence.
      book->OutputSentenceBinary(&out, const_cast<tagSentenceBinary*>(&sentence));
    }
    void operator()(mybook::ByteSink& out, const tagSentenceBinary* first,
                    std::size_t n) const {
      mybook::PutSentenceRun(out, first, n, *this);
    }
  };
  // The core's save; BinToFile reports nothing.
  (void)mybook::SaveBookWith(m_bookInfo, m_pData, m_pData ? m_dataLen : 0, path,
                             /*password=*/nullptr, PutSentence{this});
}

void CMyBook::OutputSentenceBinary(mybook::ByteSink* sink,
                                   tagSentenceBinary* sentence) {
  if (!sink || !sentence) return;
  unsigned char scratch[mybook::kSentenceSize];
  sink->Put(mybook::EncodeSentence(*sentence, scratch), sizeof scratch);
}

// The report reaches the file in large blocks, so the memory it takes stays
// small whatever the size of the book. A failed write or close is not
// reported: the file may end short.
void CMyBook::Dump(const MyBookChar* path) {
  const std::unique_ptr<mybook::OutputStream> stream =
      mybook::OutputStream::Open(path);
  if (!stream) return;
  mybook::StreamSink sink(stream.get());
  mybook::Utf16Text text(&sink);
  mybook::FormatBookReport(m_bookInfo, m_pData, m_pData ? m_dataLen : 0,
                           &text);
  text.Drain();
  stream->Commit();
}

// Failures are ignored; the open of the file that follows decides.
void CMyBook::MyCreateDirectoryWithFileName(const MyBookChar* path) {
  mybook::ForEachDirectoryOfPath(
      path, [](const MyBookChar* name) { mybook::MakeDirectory(name); });
}
