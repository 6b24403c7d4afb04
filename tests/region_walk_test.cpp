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

// A tree whose lists are the image's, field values aside, is recognised
// (and then the walk ends where its region ends); any other shape is not,
// even with as many sentences in all, and neither is a cut image.
TEST(RegionWalkTest, ImageHasListsOfItsOwnTreeAlone) {
  const test::SampleBook sample = test::UniformBook(2, 2);
  const auto length = static_cast<std::uint32_t>(sample.image.size());
  using Edit = void (*)(tagBookInfo&);
  const struct {
    const char* what;
    Edit edit;
    bool same;
  } cases[] = {
      {"unchanged", [](tagBookInfo&) {}, true},
      {"values changed",
       [](tagBookInfo& b) {
         b.BookId = 9;
         b.Lessons[1].Aux2 = -1;
         b.Lessons[1].Dialogs[0].DialogId = 7;
         b.Lessons[0].KeySentences[1].English.Offset = 0xFFFFFFFF;
       },
       true},
      {"a key sentence added",
       [](tagBookInfo& b) { b.Lessons[1].KeySentences.emplace_back(); }, false},
      {"a paragraph's sentence removed",
       [](tagBookInfo& b) { b.Lessons[1].ReadingArticles[0].Paragraphs[0].pop_back(); },
       false},
      {"a sentence moved to the next list",
       [](tagBookInfo& b) {
         b.Lessons[0].KeySentences.pop_back();
         b.Lessons[0].Dialogs[0].Sentences.emplace_back();
       },
       false},
      {"a dialog removed", [](tagBookInfo& b) { b.Lessons[0].Dialogs.clear(); }, false},
      {"an empty paragraph added",
       [](tagBookInfo& b) { b.Lessons[0].ReadingArticles[0].Paragraphs.emplace_back(); },
       false},
      {"a lesson removed", [](tagBookInfo& b) { b.Lessons.pop_back(); }, false},
      {"a sentence moved to the other lesson",
       [](tagBookInfo& b) {
         b.Lessons[0].FreeDialog.emplace_back();
         b.Lessons[1].FreeDialog.pop_back();
       },
       false},
  };
  for (const auto& c : cases) {
    tagBookInfo tree = sample.tree;
    c.edit(tree);
    std::uint32_t end = 7;
    EXPECT_EQ(ImageHasListsOf(tree, sample.image.data(), length, &end), c.same) << c.what;
    if (c.same) {
      EXPECT_EQ(end, RecordRegionSize(tree)) << c.what;
      std::uint32_t walked = 0;
      ASSERT_TRUE(FindRecordRegionEnd(sample.image.data(), length, &walked));
      EXPECT_EQ(end, walked) << c.what;
    } else {
      EXPECT_EQ(end, 7u) << c.what;
    }
  }
  std::uint32_t end = 0;
  EXPECT_FALSE(ImageHasListsOf(sample.tree, sample.image.data(), sample.region_size - 1, &end));
  EXPECT_TRUE(ImageHasListsOf(sample.tree, sample.image.data(), sample.region_size, &end));
  EXPECT_EQ(end, sample.region_size);
  EXPECT_FALSE(ImageHasListsOf(sample.tree, nullptr, length, &end));
  EXPECT_FALSE(ImageHasListsOf(test::VariedBook().tree, sample.image.data(), length, &end));
  const test::SampleBook varied = test::VariedBook();
  EXPECT_TRUE(ImageHasListsOf(varied.tree, varied.image.data(),
                              static_cast<std::uint32_t>(varied.image.size()), &end));
  EXPECT_EQ(end, varied.region_size);
}

}  // namespace
}  // namespace mybook
