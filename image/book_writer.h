// The book file of a record tree over the image it was read from. The
// record region is regenerated from the tree. While it fits into the held
// image's record region it takes the place of the held image's first bytes,
// and the string pool keeps its place. A longer region is followed by the
// held pool, moved right behind it, and every offset into the pool is
// shifted in the file by the growth; the tree keeps its offsets.
#ifndef MYBOOK_IMAGE_BOOK_WRITER_H_
#define MYBOOK_IMAGE_BOOK_WRITER_H_

#include <cstdint>
#include <limits>

#include "book/MyBook.h"
#include "image/byte_sink.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace mybook {

// Where the parts of a book file come from.
struct BookFileLayout {
  std::uint32_t held_end = 0;  // length of the held image's record region
  std::uint64_t region = 0;    // length of the region generated from the tree

  bool grows() const { return region > held_end; }
  std::uint64_t shift() const { return grows() ? region - held_end : 0; }
};

// Lays out the file of `book` over the `image_len`-byte `image` (null when
// none is held). An image that does not parse has no pool that could be
// found; it is all taken as record region, so that only offsets outside it
// are shifted. Returns false for a file longer than kMaxBookFileSize, which
// Load would refuse to read.
bool LayOutBookFile(const tagBookInfo& book, const unsigned char* image,
                    std::uint32_t image_len, BookFileLayout* layout);

// `offset` moved by `shift`; an offset that would leave the 32-bit range
// points past the end of any image either way, so it stays past the end.
inline std::uint32_t ShiftedOffset(std::uint32_t offset, std::uint64_t shift) {
  const std::uint64_t moved = offset + shift;
  return moved > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(moved);
}

// Writes the file laid out by LayOutBookFile into `sink` (a ByteSink, or
// any type with its Put): the record region from the tree, then the held
// image from where that region ends, or, when it grew, from where the pool
// starts; the same bytes as the held image with the region written over its
// start, each written once. Each sentence record, its pool offsets already
// shifted, goes through `put_sentence(sink, sentence)`.
template <class Sink, class PutSentence>
void WriteBookFile(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t image_len, const BookFileLayout& layout,
                   Sink& sink, PutSentence put_sentence) {
  if (!layout.grows()) {
    EncodeRecordRegion(book, sink, put_sentence);
  } else {
    const std::uint64_t shift = layout.shift();
    EncodeRecordRegion(book, sink, [&](Sink& out, const tagSentenceBinary& s) {
      tagSentenceBinary record = s;
      ForEachStringRef(record, [&](StringRef& ref) {
        if (ref.Offset >= layout.held_end) {
          ref.Offset = ShiftedOffset(ref.Offset, shift);
        }
      });
      put_sentence(out, record);
    });
  }
  const std::uint64_t tail = layout.grows() ? layout.held_end : layout.region;
  if (image && image_len > tail) {
    sink.Put(image + tail, static_cast<std::size_t>(image_len - tail));
  }
}

// WriteBookFile with every sentence encoded by EncodeSentence.
template <class Sink>
void WriteBookFile(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t image_len, const BookFileLayout& layout,
                   Sink& sink) {
  WriteBookFile(book, image, image_len, layout, sink,
                [](Sink& out, const tagSentenceBinary& s) {
                  unsigned char record[kSentenceSize];
                  EncodeSentence(s, record);
                  out.Put(record, kSentenceSize);
                });
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BOOK_WRITER_H_
