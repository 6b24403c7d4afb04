// The region walk against the parser: over the same bytes both accept or
// both refuse, and the walk ends where the parsed tree's region ends.
#include "image/region_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/book_parser.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/record_region.h"
#include "testing/sample_books.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;

// Both read `image` alike. The image is its own allocation, so ASan sees
// any read past its end.
void ExpectWalkAgreesWithParser(const Bytes& image, const std::string& what) {
  const auto length = static_cast<std::uint32_t>(image.size());
  tagBookInfo book;
  const bool parsed = ParseBookImage(image.data(), length, &book);
  std::uint32_t end = 0xDEAD;
  EXPECT_EQ(FindRecordRegionEnd(image.data(), length, &end), parsed) << what;
  if (parsed) {
    EXPECT_EQ(end, RecordRegionSize(book)) << what;
  } else {
    EXPECT_EQ(end, 0xDEADu) << what;
  }
}

TEST(RegionWalkTest, FindsWherePoolBegins) {
  const test::SampleBook samples[] = {
      test::VariedBook(), test::UniformBook(3, 2), test::EmptyBook(),
      test::WorkedExampleBook()};
  for (const test::SampleBook& sample : samples) {
    std::uint32_t end = 0;
    ASSERT_TRUE(FindRecordRegionEnd(sample.image.data(),
                                    static_cast<std::uint32_t>(sample.image.size()), &end));
    EXPECT_EQ(end, sample.region_size);
  }
  std::uint32_t end = 5;
  EXPECT_FALSE(FindRecordRegionEnd(nullptr, 0, &end));
  EXPECT_EQ(end, 5u);
}

TEST(RegionWalkTest, AgreesWithParserOnEveryTruncation) {
  const test::SampleBook sample = test::VariedBook();
  for (std::size_t len = 0; len <= sample.region_size + 2; ++len) {
    ExpectWalkAgreesWithParser(Bytes(sample.image.begin(), sample.image.begin() + len),
                               "length " + std::to_string(len));
  }
}

// Counts changed in place: too large for the image, or small enough that
// records are read out of the pool.
TEST(RegionWalkTest, AgreesWithParserOnChangedCounts) {
  const test::SampleBook sample = test::UniformBook(1, 1);
  for (std::uint32_t at : test::UniformBookCountsAt()) {
    for (std::uint32_t value : {0u, 2u, 3u, 0x10000u, 0xFFFFFFFFu}) {
      Bytes image = sample.image;
      StoreLE32(image.data() + at, value);
      ExpectWalkAgreesWithParser(image, "count at " + std::to_string(at) + " = " +
                                            std::to_string(value));
    }
  }
}

}  // namespace
}  // namespace mybook
