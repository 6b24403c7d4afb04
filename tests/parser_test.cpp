// The book image parser: decoding, appending, and refusal of every image
// whose records run past its end.
#include "image/book_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/book_builder.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/record_region.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"

namespace mybook {
namespace {

using test::SampleBook;

TEST(ParserTest, VariedBookParsesIntoItsTree) {
  const SampleBook sample = test::VariedBook();
  tagBookInfo book;
  ASSERT_TRUE(ParseBookImage(sample.image.data(),
                             static_cast<std::uint32_t>(sample.image.size()), &book));
  EXPECT_TRUE(book == sample.tree);
  // Every field, including Extra, Aux2 and the title units behind the
  // terminators, goes back into the same record region.
  std::vector<unsigned char> region =
      EncodeBookImage(book, /*pool=*/{});
  ASSERT_EQ(region.size(), sample.region_size);
  EXPECT_TRUE(std::equal(region.begin(), region.end(), sample.image.begin()));
}

TEST(ParserTest, DecodeSentenceReadsEveryFieldAtItsOffset) {
  unsigned char record[kSentenceSize];
  for (unsigned i = 0; i < kSentenceSize; ++i) record[i] = static_cast<unsigned char>(i + 1);
  tagSentenceBinary s;
  ASSERT_EQ(DecodeSentence(record, &s), 66u);
  EXPECT_EQ(+s.SentenceId, 0x04030201);
  EXPECT_EQ(+s.Interval, 0x08070605);
  EXPECT_EQ(+s.Role, 0x0A09);
  EXPECT_EQ(+s.English.Offset, 0x0E0D0C0Bu);
  EXPECT_EQ(+s.English.Extra, 0x1211100Fu);
  EXPECT_EQ(+s.WaveFileName.Offset, 0x2E2D2C2Bu);
  EXPECT_EQ(+s.WaveFileName.Extra, 0x3231302Fu);
  EXPECT_EQ(+s.Reserve4, 0x4241403F);
  // The record in memory is the record in the image.
  EXPECT_EQ(std::memcmp(&s, record, kSentenceSize), 0);
}

TEST(ParserTest, HeaderOnlyImageStoresHeaderAndKeepsLessons) {
  tagBookInfo header;
  header.BookId = 42;
  SetTitle(header.BookName, u"Only a header");
  header.Reserve3 = -3;
  const std::vector<unsigned char> image = EncodeBookImage(header, {});
  ASSERT_EQ(image.size(), kBookHeaderSize);

  tagBookInfo book;
  book.Lessons.resize(2);
  ASSERT_TRUE(ParseBookImage(image.data(), kBookHeaderSize, &book));
  EXPECT_EQ(book.BookId, 42);
  EXPECT_EQ(book.Reserve3, -3);
  EXPECT_EQ(book.Lessons.size(), 2u);
}

TEST(ParserTest, EmptyListsHaveTheirMinimalSizes) {
  tagBookInfo tree;
  tree.Lessons.resize(2);
  tree.Lessons[0].Dialogs.resize(1);
  tree.Lessons[0].ReadingArticles.resize(1);
  tree.Lessons[0].ReadingArticles[0].Paragraphs.resize(3);
  EXPECT_EQ(RecordRegionSize(tree), kBookHeaderSize + 2 * kEmptyLessonSize +
                                        kEmptyDialogSize + kEmptyArticleSize +
                                        3 * kEmptyParagraphSize);
  const std::vector<unsigned char> image = EncodeBookImage(tree, {});
  tagBookInfo book;
  ASSERT_TRUE(ParseBookImage(image.data(), static_cast<std::uint32_t>(image.size()), &book));
  EXPECT_TRUE(book == tree);
}

TEST(ParserTest, WorkedLayoutPutsThePoolAt1094) {
  tagBookInfo tree;
  tagLessonInfo& l = tree.Lessons.emplace_back();
  l.KeySentences.resize(1);
  l.Dialogs.push_back({1, {tagSentenceBinary()}});
  l.ReadingArticles.emplace_back().Paragraphs.push_back({tagSentenceBinary()});
  EXPECT_EQ(RecordRegionSize(tree), 1094u);
}

TEST(ParserTest, SecondParseAppendsLessonsAndTakesTheNewHeader) {
  const SampleBook a = test::VariedBook();
  const SampleBook b = test::UniformBook(2, 1);
  tagBookInfo book;
  ASSERT_TRUE(ParseBookImage(a.image.data(), static_cast<std::uint32_t>(a.image.size()), &book));
  ASSERT_TRUE(ParseBookImage(b.image.data(), static_cast<std::uint32_t>(b.image.size()), &book));
  EXPECT_EQ(book.BookId, b.tree.BookId);
  ASSERT_EQ(book.Lessons.size(), a.tree.Lessons.size() + b.tree.Lessons.size());
  EXPECT_TRUE(book.Lessons[0] == a.tree.Lessons[0]);
  EXPECT_TRUE(book.Lessons.back() == b.tree.Lessons.back());
}

// Every image cut short of its record region is refused and changes nothing.
TEST(ParserTest, EveryTruncationIsRefusedWithTheTreeUnchanged) {
  const SampleBook sample = test::VariedBook();
  tagBookInfo before;
  before.BookId = 77;
  before.Lessons.resize(1);
  before.Lessons[0].LessonId = 5;
  for (std::uint32_t len = 0; len < sample.region_size; ++len) {
    // A copy of exactly `len` bytes, so that ASan sees any read past it.
    std::vector<unsigned char> cut(sample.image.begin(), sample.image.begin() + len);
    tagBookInfo book = before;
    EXPECT_FALSE(ParseBookImage(cut.data(), len, &book)) << "length " << len;
    EXPECT_TRUE(book == before) << "length " << len;
  }
  tagBookInfo book;
  EXPECT_FALSE(ParseBookImage(nullptr, 0, &book));
}

// The parse that names its fault refuses exactly the images the plain parse
// refuses, and the field it names starts inside the image and runs past its
// end; sound images parse to the same tree both ways.
TEST(ParserTest, FaultOfARefusedImageLiesAtItsEnd) {
  for (const SampleBook& sample : {test::VariedBook(), test::UniformBook(2, 2)}) {
    for (std::uint32_t len = 0; len <= sample.image.size(); ++len) {
      std::vector<unsigned char> cut(sample.image.begin(), sample.image.begin() + len);
      tagBookInfo plain, traced;
      ParseFault fault;
      const bool parsed = ParseBookImage(cut.data(), len, &plain);
      ASSERT_EQ(ParseBookImage(cut.data(), len, &traced, &fault), parsed) << len;
      EXPECT_TRUE(plain == traced) << len;
      if (parsed) continue;
      EXPECT_LE(fault.offset, len) << len;
      EXPECT_GT(fault.offset + fault.needed, len) << len;
      EXPECT_NE(fault.place.empty(), len >= kBookHeaderSize) << len;
    }
  }
}

// A count too large for the bytes behind it is refused before anything is
// reserved for it.
TEST(ParserTest, HugeCountsAreRefused) {
  const SampleBook sample = test::UniformBook(1, 1);
  for (std::uint32_t at : test::UniformBookCountsAt()) {
    ASSERT_EQ(LoadLE32(sample.image.data() + at), 1u) << at;
    for (std::uint32_t value : {0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      std::vector<unsigned char> image = sample.image;
      StoreLE32(image.data() + at, value);
      tagBookInfo book;
      EXPECT_FALSE(ParseBookImage(image.data(), static_cast<std::uint32_t>(image.size()), &book))
          << "count at " << at << " = " << value;
      EXPECT_TRUE(book.Lessons.empty());
    }
  }
}

TEST(ParserTest, TrailingBytesAreThePoolAndAreNotRead) {
  SampleBook sample = test::UniformBook(1, 2);
  sample.image.resize(sample.image.size() + 5, 0xAB);
  tagBookInfo book;
  ASSERT_TRUE(ParseBookImage(sample.image.data(), static_cast<std::uint32_t>(sample.image.size()), &book));
  EXPECT_TRUE(book == sample.tree);
}

}  // namespace
}  // namespace mybook
