// CMyBook::BinToFile and the sentence record writer. The file is written as
// a temporary beside the target and renamed over it only once complete, so
// a failed save leaves the book on disk as it was.
//
// The record region is regenerated from the tree. While it fits into the
// held image's record region it takes the place of the held image's first
// bytes, and the string pool keeps its place. A longer region is followed
// by the held pool, moved right behind it, and every offset into the pool
// is shifted in the file by the growth; the tree keeps its offsets.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "book/MyBook.h"
#include "image/image_layout.h"
#include "image/record_region.h"
#include "image/region_walk.h"
#include "image/sentence_walk.h"
#include "platform/native_path.h"
#include "platform/output_stream.h"

namespace {

struct StreamSink {
  mybook::OutputStream* out;
  void Put(const unsigned char* bytes, std::size_t n) { out->Write(bytes, n); }
};

// `offset` moved by `shift`; an offset that would leave the 32-bit range
// points past the end of any image either way, so it stays past the end.
std::uint32_t Shifted(std::uint32_t offset, std::uint64_t shift) {
  const std::uint64_t moved = offset + shift;
  return moved > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(moved);
}

}  // namespace

void CMyBook::BinToFile(const MyBookChar* path) {
  if (!path) return;
  MyCreateDirectoryWithFileName(path);
  std::string native;
  if (!mybook::ToNativePath(path, &native)) return;

  const unsigned char* image = m_pData;
  const std::uint32_t image_len = m_pData ? m_dataLen : 0;
  // An image that does not parse has no pool the walk could find; it is all
  // taken as record region, so that only offsets outside it are shifted.
  std::uint32_t held_end = image_len;
  mybook::FindRecordRegionEnd(image, image_len, &held_end);

  const std::uint64_t region = mybook::RecordRegionSize(m_bookInfo);
  const bool grows = region > held_end;
  const std::uint64_t shift = grows ? region - held_end : 0;
  // Nothing is written that Load would refuse to read.
  if (image_len + shift > mybook::kMaxBookFileSize) return;

  std::unique_ptr<mybook::OutputStream> out =
      mybook::OutputStream::OpenTemporaryFor(native);
  if (!out) return;
  StreamSink sink{out.get()};
  auto put_sentence = [&](StreamSink& s, const tagSentenceBinary& sentence) {
    tagSentenceBinary record = sentence;
    if (grows) {
      mybook::ForEachStringRef(record, [&](StringRef& ref) {
        if (ref.Offset >= held_end) ref.Offset = Shifted(ref.Offset, shift);
      });
    }
    OutputSentenceBinary(s.out, &record);
  };

  // The file is the record region from the tree, then the held image from
  // where that region ends, or, when it grew, from where the pool starts:
  // the same bytes as the held image with the region written over its
  // start, each written once.
  mybook::EncodeRecordRegion(m_bookInfo, sink, put_sentence);
  const std::uint64_t tail = grows ? held_end : region;
  if (image_len > tail) {
    out->Write(image + tail, static_cast<std::size_t>(image_len - tail));
  }
  out->Commit();
}

void CMyBook::OutputSentenceBinary(mybook::OutputStream* stream,
                                   tagSentenceBinary* sentence) {
  if (!stream || !sentence) return;
  unsigned char record[mybook::kSentenceSize];
  mybook::EncodeSentence(*sentence, record);
  stream->Write(record, sizeof record);
}
