// Damaged book files: every count of a valid book raised and lowered, the
// image cut at every length, string offsets moved past the end and the last
// NUL removed. Each is refused, leaving the tree alone, or loads into a tree
// whose every string reads from inside the image. The images are handed to
// the parser, the region walk and the report in buffers of their exact size,
// so that the address sanitizer sees any read past the end.
#include "book/MyBook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "image/book_parser.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "testing/record_equal.h"
#include "image/region_walk.h"
#include "image/sentence_walk.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::P;
using test::Path16;
using test::ReadString;

// Where the fields of a valid image lie.
struct Layout {
  std::vector<std::uint32_t> counts;       // every list count
  std::vector<std::uint32_t> string_refs;  // every StringRef.Offset field
  std::uint32_t region_end = 0;
};

Layout LayoutOf(const Bytes& image) {
  Layout layout;
  std::uint32_t pos = kLessonCountAt;
  auto count = [&] {
    layout.counts.push_back(pos);
    const std::uint32_t n = LoadLE32(image.data() + pos);
    pos += kCountSize;
    return n;
  };
  auto sentences = [&] {
    for (std::uint32_t n = count(); n > 0; --n, pos += kSentenceSize) {
      for (std::uint32_t ref = ImageOffsetOf<tagSentenceBinary>("English");
           ref < ImageOffsetOf<tagSentenceBinary>("Reserve1");
           ref += kStringRefSize) {
        layout.string_refs.push_back(pos + ref);
      }
    }
  };
  for (std::uint32_t lessons = count(); lessons > 0; --lessons) {
    pos += kKeySentenceCountAt;
    sentences();
    for (std::uint32_t dialogs = count(); dialogs > 0; --dialogs) {
      pos += ListsAt<tagDialogInfo>();
      sentences();
    }
    sentences();
    for (std::uint32_t articles = count(); articles > 0; --articles) {
      pos += ListsAt<tagReadingArticleInfo>();
      for (std::uint32_t paragraphs = count(); paragraphs > 0; --paragraphs) {
        sentences();
      }
    }
  }
  layout.region_end = pos;
  return layout;
}

struct Mutation {
  std::string name;
  Bytes image;
};

Bytes With32(Bytes image, std::uint32_t at, std::uint32_t value) {
  StoreLE32(image.data() + at, value);
  return image;
}

std::vector<Mutation> MutationsOf(const Bytes& image, const Layout& layout) {
  std::vector<Mutation> out;
  const auto size = static_cast<std::uint32_t>(image.size());
  for (std::uint32_t at : layout.counts) {
    const std::uint32_t n = LoadLE32(image.data() + at);
    for (std::uint32_t value : {n + 1, n - 1, n + 2, 0u, 0xFFFFFFFFu, 0x80000000u}) {
      out.push_back({"count at " + std::to_string(at) + " set to " +
                         std::to_string(value),
                     With32(image, at, value)});
    }
  }
  for (std::uint32_t length = 0; length < size; ++length) {
    out.push_back({"cut to " + std::to_string(length),
                   Bytes(image.begin(), image.begin() + length)});
  }
  for (std::uint32_t at : layout.string_refs) {
    for (std::uint32_t value : {size - 1, size, size + 1, 0xFFFFFFFFu}) {
      out.push_back({"string offset at " + std::to_string(at) + " set to " +
                         std::to_string(value),
                     With32(image, at, value)});
    }
  }
  Bytes no_last_nul = image;
  no_last_nul[size - 2] = 'Z';
  out.push_back({"last NUL removed", no_last_nul});
  return out;
}

// The string at `offset` as the object promises it: units read from the
// image, up to a NUL unit or, past the image's end, the zero guard behind it.
std::u16string StringAt(const Bytes& image, std::uint32_t offset) {
  std::u16string text;
  auto byte = [&](std::uint64_t at) -> unsigned {
    return at < image.size() ? image[at] : 0;
  };
  if (offset >= image.size()) return text;
  for (std::uint64_t at = offset;; at += 2) {
    const auto unit = static_cast<char16_t>(byte(at) | byte(at + 1) << 8);
    if (unit == 0) return text;
    text.push_back(unit);
  }
}

TEST(DamagedBookTest, EveryMutationIsRefusedOrReadsInsideTheImage) {
  const test::SampleBook sample = test::VariedBook();
  const Layout layout = LayoutOf(sample.image);
  ASSERT_EQ(layout.region_end, sample.region_size);
  ASSERT_EQ(sample.image[sample.image.size() - 2], 0);  // ends with a NUL unit
  ASSERT_EQ(sample.image[sample.image.size() - 1], 0);
  test::ScratchDir dir;
  const std::string file = dir.File("damaged.dat");

  int accepted = 0;
  int refused = 0;
  for (const Mutation& m : MutationsOf(sample.image, layout)) {
    SCOPED_TRACE(m.name);
    // Each mutated image is a vector made at its size, with no spare room.
    const unsigned char* exact = m.image.data();
    const auto size = static_cast<std::uint32_t>(m.image.size());
    tagBookInfo parsed;
    const bool ok = ParseBookImage(exact, size, &parsed);
    std::uint32_t region_end = 0;
    EXPECT_EQ(FindRecordRegionEnd(exact, size, &region_end), ok);
    if (ok) {
      EXPECT_LE(region_end, size);
      Utf16Text report;
      FormatBookReport(parsed, exact, size, &report);
    } else {
      EXPECT_TRUE(parsed == tagBookInfo());
    }

    // A new file each time: rewriting a truncated one may wait for the disk.
    std::filesystem::remove(file);
    test::WriteFileBytes(file, m.image);
    CMyBook book;
    const int loaded = book.Load(P(Path16(file)), 0, nullptr);
    EXPECT_EQ(loaded, ok ? 1 : 0);
    if (!loaded) {
      ++refused;
      EXPECT_TRUE(*book.GetBook() == tagBookInfo());
      continue;
    }
    ++accepted;
    EXPECT_TRUE(*book.GetBook() == parsed);
    ForEachSentence(*book.GetBook(), [&](const tagSentenceBinary& s) {
      ForEachStringRef(s, [&](const StringRef& ref) {
        const std::uint32_t offset = ref.Offset;
        EXPECT_EQ(ReadString(book.GetString(offset)), StringAt(m.image, offset))
            << "offset " << offset;
      });
    });
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace mybook
