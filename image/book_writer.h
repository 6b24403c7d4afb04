// The book file of a record tree over the image it was read from. The
// record region is regenerated from the tree. While it fits into the held
// image's record region it takes the place of the held image's first bytes,
// and the string pool keeps its place. A longer region is followed by the
// held pool, moved right behind it, and every offset into the pool is
// shifted in the file by the growth; the tree keeps its offsets.
#ifndef MYBOOK_IMAGE_BOOK_WRITER_H_
#define MYBOOK_IMAGE_BOOK_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

#include "book/records.h"
#include "image/byte_sink.h"
#include "image/record_fields.h"
#include "image/record_region.h"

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

// The sink of a grown region: its sentences reach `put_sentence` with their
// pool offsets shifted, a batch at a time (in one call where `put_sentence`
// takes runs of sentences), put when the batch is full, when another field
// comes and at Flush. Put one by one, each record would be read back while
// the stores that shifted it are still on their way to the cache, and wait
// for them longer than the shift and the put take.
template <class Sink, class PutSentence>
class ShiftedSentences {
 public:
  ShiftedSentences(Sink& sink, PutSentence& put_sentence, const BookFileLayout& layout)
      : sink_(sink), put_sentence_(put_sentence), layout_(layout) {}

  // Any other field: the sentences before it go first.
  void Put(const unsigned char* bytes, std::size_t n) {
    Flush();
    sink_.Put(bytes, n);
  }
  // The offsets are read from `s`, not from its copy: read back at once,
  // the copy would wait on its own stores too.
  void Add(const tagSentenceBinary& s) {
    tagSentenceBinary& record = batch_[size_++];
    record = s;
    std::apply([&](const auto&... field) { (Shift(field, s, record), ...); },
               FieldList<tagSentenceBinary>::kFields);
    if (size_ == kBatch) Flush();
  }
  void Flush() {
    if constexpr (PutsSentenceRuns<PutSentence, Sink, tagSentenceBinary>()) {
      if (size_ > 0) put_sentence_(sink_, batch_, size_);
    } else {
      for (std::size_t i = 0; i < size_; ++i) put_sentence_(sink_, batch_[i]);
    }
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBatch = 32;

  template <class Field>
  void Shift(const Field& field, const tagSentenceBinary& from, tagSentenceBinary& to) {
    if constexpr (std::is_same_v<typename Field::Type, StringRef>) {
      const std::uint32_t offset = (from.*field.member).Offset;
      if (offset >= layout_.held_end) {
        (to.*field.member).Offset = ShiftedOffset(offset, layout_.shift());
      }
    }
  }

  Sink& sink_;
  PutSentence& put_sentence_;
  const BookFileLayout& layout_;
  tagSentenceBinary batch_[kBatch];
  std::size_t size_ = 0;
};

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
    ShiftedSentences<Sink, PutSentence> shifted(sink, put_sentence, layout);
    EncodeRecordRegion(book, shifted,
                       [](ShiftedSentences<Sink, PutSentence>& out,
                          const tagSentenceBinary& s) { out.Add(s); });
    shifted.Flush();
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
  WriteBookFile(book, image, image_len, layout, sink, PutEncodedSentence());
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BOOK_WRITER_H_
