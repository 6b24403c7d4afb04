// Input and output faults: reads that deliver every possible short count,
// fail or cannot learn the size, and a disk that fills at every write
// boundary of a save and a text report. Load fails with the object in the
// state its failure leaves; a failed save keeps the old file; nothing stays
// open.
#include "book/MyBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testing/record_equal.h"
#include "image/record_region.h"
#include "platform/output_stream.h"
#include "tests/support/book_checks.h"
#include "tests/support/fault_fileop.h"
#include "tests/support/write_faults.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::ExpectSampleStrings;
using test::Faults;
using test::HeldImage;
using test::OpenDescriptors;
using test::P;
using test::Path16;
using test::ReadFileBytes;
using test::ReadString;
using test::SampleBook;

constexpr std::size_t kStreamBlock = OutputStream::kBufferSize;

class IoFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetFaults(); }

  std::u16string Write(const std::string& name, const Bytes& bytes) {
    test::WriteFileBytes(dir_.File(name), bytes);
    return Path16(dir_.File(name));
  }

  test::ScratchDir dir_;
};

// Limits on the file size that make a write of a `size`-byte file fail:
// the first `first` values, and one byte either side of every multiple of
// `block` and of each of `boundaries`, up to the last byte.
std::vector<std::size_t> FailingLimits(std::size_t size, std::size_t first,
                                       std::size_t block,
                                       std::vector<std::size_t> boundaries) {
  std::set<std::size_t> limits;
  for (std::size_t n = 0; n < first; ++n) limits.insert(n);
  for (std::size_t at = block; at < size; at += block) boundaries.push_back(at);
  boundaries.push_back(size);
  for (std::size_t at : boundaries) {
    for (std::size_t n = at - 1; n <= at + 1; ++n) limits.insert(n);
  }
  std::vector<std::size_t> out;
  std::copy_if(limits.begin(), limits.end(), std::back_inserter(out),
               [&](std::size_t n) { return n < size; });
  return out;
}

// A read that delivers any count short of the size, fails, or follows a
// failed size query ends Load with 0, the tree as it was and the buffers as
// the failure leaves them; the file is closed, and the object then loads.
TEST_F(IoFaultTest, FailedReadsLeaveTheObjectReadyToLoad) {
  const SampleBook held = test::UniformBook(1, 1);
  const SampleBook book = test::VariedBook();
  const std::u16string held_path = Write("held.dat", held.image);
  const std::u16string path = Write("book.dat", book.image);
  const long size = static_cast<long>(book.image.size());
  ASSERT_GT(size, static_cast<long>(held.image.size()));

  struct Case {
    std::string name;
    std::function<void()> arm;
    long delivered;  // what the read delivers; -1: the image stays held
  };
  std::vector<Case> cases;
  for (long n = 0; n < size; ++n) {
    cases.push_back({"read of " + std::to_string(n) + " bytes",
                     [n] { Faults().read_limit = n; }, n});
  }
  cases.push_back({"read error", [] { Faults().fail_read = true; }, 0});
  cases.push_back({"size query fails", [] { Faults().fail_size = true; }, -1});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetFaults();
    CMyBook object;
    ASSERT_EQ(object.Load(P(held_path), 0, nullptr), 1);
    c.arm();
    ASSERT_EQ(object.Load(P(path), 0, nullptr), 0);
    EXPECT_EQ(Faults().opens, 2);
    EXPECT_EQ(Faults().closes, 2);
    test::ResetFaults();
    EXPECT_TRUE(*object.GetBook() == held.tree);

    MyBookULong len = 0;
    const unsigned char* data = object.GetBaseAddrForFriend(&len);
    ASSERT_NE(data, nullptr);
    if (c.delivered < 0) {
      EXPECT_EQ(HeldImage(object), held.image);
      ExpectSampleStrings(object, held);
    } else {
      EXPECT_EQ(len, static_cast<MyBookULong>(c.delivered));
      EXPECT_TRUE(std::all_of(data, data + size, [](unsigned char b) { return b == 0; }));
      for (const auto& entry : book.strings) {
        EXPECT_EQ(ReadString(object.GetString(entry.first)), u"");
      }
    }

    object.Unload();
    ASSERT_EQ(object.Load(P(path), 0, nullptr), 1);
    EXPECT_TRUE(*object.GetBook() == book.tree);
    ExpectSampleStrings(object, book);
  }
}

// The disk fills at any point of a save: the old file stays as it was, no
// temporary is left, no descriptor stays open, and the object is unchanged.
TEST_F(IoFaultTest, SaveOntoAFillingDiskKeepsTheOldFile) {
  const SampleBook sample = test::UniformBook(400, 6);
  ASSERT_GT(sample.image.size(), 3 * kStreamBlock);
  const Bytes old_file = test::EmptyBook().image;
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("in.dat", sample.image)), 0, nullptr), 1);

  for (const bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "region grown" : "region kept");
    if (grow) {
      tagLessonInfo& lesson = book.GetBookForFriend()->Lessons[7];
      lesson.KeySentences.push_back(lesson.KeySentences[0]);
    }
    const tagBookInfo tree = *book.GetBook();
    book.BinToFile(P(Path16(dir_.File("expected.dat"))));
    const Bytes expected = ReadFileBytes(dir_.File("expected.dat"));
    const std::u16string path = Write("book.dat", old_file);
    const std::set<std::string> entries = dir_.Entries();
    const int fds = OpenDescriptors();
    // With a grown region the pool is written behind the new region. The
    // stream completes the region's last page from the pool, writes the
    // pool's whole pages from the image, and then the rest.
    const std::size_t region = static_cast<std::size_t>(RecordRegionSize(tree));
    const std::size_t page = OutputStream::kPageBytes;
    const std::vector<std::size_t> boundaries = {
        region, (region + page - 1) / page * page, expected.size() / page * page};

    for (std::size_t limit : FailingLimits(expected.size(), 16, kStreamBlock, boundaries)) {
      SCOPED_TRACE("file size limit " + std::to_string(limit));
      {
        test::FileSizeLimit full(limit);
        book.BinToFile(P(path));
      }
      EXPECT_EQ(ReadFileBytes(dir_.File("book.dat")), old_file);
      EXPECT_EQ(dir_.Entries(), entries);
      EXPECT_EQ(OpenDescriptors(), fds);
      EXPECT_TRUE(*book.GetBook() == tree);
      EXPECT_EQ(HeldImage(book), sample.image);
    }
    {
      test::FileSizeLimit exact(expected.size());
      book.BinToFile(P(path));
    }
    EXPECT_EQ(ReadFileBytes(dir_.File("book.dat")), expected);
  }
}

// The disk fills while the report is written: Dump returns, the file holds
// the start of the report, no descriptor stays open, and the object is
// unchanged.
TEST_F(IoFaultTest, DumpOntoAFillingDiskEndsQuietly) {
  const SampleBook sample = test::UniformBook(200, 6);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("in.dat", sample.image)), 0, nullptr), 1);
  book.Dump(P(Path16(dir_.File("expected.txt"))));
  const Bytes expected = ReadFileBytes(dir_.File("expected.txt"));
  constexpr std::size_t kMiB = 1 << 20;
  ASSERT_GT(expected.size(), 2 * kMiB);
  const std::u16string path = Path16(dir_.File("report.txt"));
  const int fds = OpenDescriptors();

  for (std::size_t limit : FailingLimits(expected.size(), 2, kMiB, {kStreamBlock})) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    {
      test::FileSizeLimit full(limit);
      book.Dump(P(path));
    }
    const Bytes written = ReadFileBytes(dir_.File("report.txt"));
    EXPECT_LE(written.size(), limit);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()))
        << "not the start of the report";
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(*book.GetBook() == sample.tree);
    EXPECT_EQ(HeldImage(book), sample.image);
  }
}

}  // namespace
}  // namespace mybook
