// Image building on top of the record region encoder.
#include "image/book_builder.h"

#include <algorithm>

#include "image/byte_order.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace mybook {

namespace {

// The caller pools strings first and puts the returned offsets into its tree; Build then rebases
// them, and EncodeBookImage appends the pool to the region that VectorSink collected in the image.
struct VectorSink {
  std::vector<unsigned char>* out;
  void Put(const unsigned char* bytes, std::size_t n) {
    out->insert(out->end(), bytes, bytes + n);
  }
};

}  // namespace

std::vector<unsigned char> EncodeBookImage(
    const tagBookInfo& book, const std::vector<unsigned char>& pool) {
  std::vector<unsigned char> image;
  image.reserve(RecordRegionSize(book) + pool.size());
  VectorSink sink{&image};
  EncodeRecordRegion(book, sink);
  image.insert(image.end(), pool.begin(), pool.end());
  return image;
}

std::uint32_t BookImageBuilder::AddString(std::u16string_view text) {
  // Taken before the append: in an empty pool, "ab" gets 0 and fills 6 bytes, so the next string
  // gets 6.
  const auto offset = static_cast<std::uint32_t>(pool_.size());
  for (char16_t unit : text) {
    unsigned char b[2];
    StoreLE16(b, unit);
    pool_.insert(pool_.end(), b, b + 2);
  }
  pool_.push_back(0);
  pool_.push_back(0);
  return offset;
}

void BookImageBuilder::AddPadByte(unsigned char value) {
  pool_.push_back(value);
}

std::vector<unsigned char> BookImageBuilder::Build(tagBookInfo* book) const {
  const auto region = static_cast<std::uint32_t>(RecordRegionSize(*book));
  // The shift is written into the caller's tree, so a second Build of the same tree would add
  // region again.
  ForEachSentence(*book, [region](tagSentenceBinary& s) {
    ForEachStringRef(s, [region](StringRef& ref) { ref.Offset += region; });
  });
  return EncodeBookImage(*book, pool_);
}

void SetTitle(MyBookChar* title, std::u16string_view text) {
  // A text of 100 units or more fills the whole array and leaves no terminating 0.
  const std::size_t n = std::min<std::size_t>(text.size(), kMyBookTitleUnits);
  std::fill(title, title + kMyBookTitleUnits, MyBookChar{0});
  std::copy(text.begin(), text.begin() + n, title);
}

}  // namespace mybook
