// A decrypted book leaves no plaintext in memory that is given back: its
// image is wiped before its buffer is released or takes another file, in
// the object itself and in its copies, and so are the tree's titles and the
// buffers of BinToFile and Dump. The test allocator looks into every block
// released.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "crypto/encrypt_image.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/fault_fileop.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::P;
using test::Path16;
using test::SampleBook;

const unsigned char kPassword[] = "pass";

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

TEST(ImageWipeTest, NoReleasedBlockHoldsTheDecryptedImage) {
  test::ScratchDir dir;
  auto write = [&dir](const std::string& name, const Bytes& bytes) {
    test::WriteFileBytes(dir.File(name), bytes);
    return Path16(dir.File(name));
  };
  const SampleBook secret = test::VariedBook();
  const SampleBook smaller = test::UniformBook(1, 1);
  const SampleBook larger = test::UniformBook(6, 3);
  ASSERT_LT(smaller.image.size(), secret.image.size());
  ASSERT_GT(larger.image.size(), secret.image.size());
  // Text found in no other file of the test: of the string pool, of a
  // lesson's title and of an article's title (copied into the tree).
  auto units = [](const MyBookChar* text, std::size_t n) {
    Bytes bytes;
    for (std::size_t i = 0; i < n; ++i) {
      bytes.push_back(static_cast<unsigned char>(text[i]));
      bytes.push_back(static_cast<unsigned char>(text[i] >> 8));
    }
    return bytes;
  };
  const tagLessonInfo& lesson = secret.tree.Lessons.front();
  const struct {
    const char* name;
    Bytes bytes;
  } needles[] = {
      {"pool", Bytes(secret.image.begin() + secret.region_size,
                     secret.image.begin() + secret.region_size + 24)},
      {"lesson title", units(lesson.LessonEn, 12)},
      {"article title", units(lesson.ReadingArticles.back().ReadingTitleEn, 13)},
  };
  const Bytes cipher = EncryptImage(secret.image, kPassword);
  for (const auto& needle : needles) {
    ASSERT_FALSE(Contains(cipher, needle.bytes)) << needle.name;
    ASSERT_FALSE(Contains(smaller.image, needle.bytes)) << needle.name;
    ASSERT_FALSE(Contains(larger.image, needle.bytes)) << needle.name;
  }
  const std::u16string encrypted = write("secret.enc", cipher);
  const std::u16string small_plain = write("smaller.dat", smaller.image);
  const std::u16string large_plain = write("larger.dat", larger.image);
  const std::u16string small_encrypted =
      write("smaller.enc", EncryptImage(smaller.image, kPassword));
  // As large as the decrypted image, so that a plain read of it takes the
  // same buffer and, cut short, leaves most of that buffer unwritten.
  const std::u16string same_size_plain =
      write("same-size.dat", Bytes(secret.image.size(), 0x5A));
  // The secret in plain, cut a byte short of its record region: the parser
  // has read every title when it fails.
  const std::u16string cut_plain = write(
      "cut.dat", Bytes(secret.image.begin(), secret.image.begin() + secret.region_size - 1));
  const std::u16string saved = Path16(dir.File("saved.dat"));
  const std::u16string report = Path16(dir.File("report.txt"));

  std::unique_ptr<CMyBook> survivor;  // destroyed after the object
  struct Case {
    const char* name;
    // What happens to the object holding the decrypted image before it is
    // destroyed.
    std::function<void(CMyBook&)> then;
  };
  const Case cases[] = {
      {"destroyed", [](CMyBook&) {}},
      {"unloaded", [](CMyBook& book) { book.Unload(); }},
      {"a larger plain book loaded", [&](CMyBook& book) {
         book.Unload();
         EXPECT_EQ(book.Load(P(large_plain), 0, nullptr), 1);
       }},
      {"a smaller plain book loaded into the same buffers", [&](CMyBook& book) {
         book.Unload();
         EXPECT_EQ(book.Load(P(small_plain), 0, nullptr), 1);
       }},
      {"a smaller encrypted book loaded", [&](CMyBook& book) {
         book.Unload();
         EXPECT_EQ(book.Load(P(small_encrypted), 1, kPassword), 1);
       }},
      {"a failed load", [&](CMyBook& book) {
         book.Unload();
         EXPECT_EQ(book.Load(P(small_encrypted), 1, reinterpret_cast<const unsigned char*>("x")), 0);
       }},
      {"a plain read into the same buffers cut short", [&](CMyBook& book) {
         book.Unload();
         test::Faults().read_limit = 16;
         EXPECT_EQ(book.Load(P(same_size_plain), 0, nullptr), 0);
         test::ResetFaults();
       }},
      {"a plain book appended to the tree", [&](CMyBook& book) {
         EXPECT_EQ(book.Load(P(small_plain), 0, nullptr), 1);
       }},
      {"a cut plain copy refused by the parser", [&](CMyBook& book) {
         book.Unload();
         EXPECT_EQ(book.Load(P(cut_plain), 0, nullptr), 0);
       }},
      {"saved", [&](CMyBook& book) { book.BinToFile(P(saved)); }},
      {"dumped", [&](CMyBook& book) { book.Dump(P(report)); }},
      {"copied, the copy destroyed first", [](CMyBook& book) {
         auto copy = std::make_unique<CMyBook>(book);
         copy.reset();
       }},
      {"copied, the copy outliving it",
       [&](CMyBook& book) { survivor = std::make_unique<CMyBook>(book); }},
      {"assigned another book, and assigned to one", [&](CMyBook& book) {
         CMyBook other;
         EXPECT_EQ(other.Load(P(small_plain), 0, nullptr), 1);
         CMyBook target;
         EXPECT_EQ(target.Load(P(large_plain), 0, nullptr), 1);
         target = book;
         book = other;
         target = other;
       }},
  };
  for (const auto& needle : needles) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(needle.name) + ", " + c.name);
      auto book = std::make_unique<CMyBook>();
      ASSERT_EQ(book->Load(P(encrypted), 1, kPassword), 1);
      test::WatchReleasesFor(needle.bytes.data(), needle.bytes.size());
      c.then(*book);
      book.reset();
      survivor.reset();
      EXPECT_EQ(test::StopWatchingReleases(), 0);
    }
  }
}

}  // namespace
}  // namespace mybook
