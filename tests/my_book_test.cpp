// CMyBook: Load through the file-access library and its failures, Unload,
// the accessors, buffer reuse, copy and assignment.
#include "book/MyBook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testing/record_equal.h"
#include "image/sentence_walk.h"
#include "tests/support/book_checks.h"
#include "tests/support/fault_fileop.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using test::ExpectSampleStrings;
using test::Faults;
using test::HeldImage;
using test::P;
using test::Path16;
using test::ReadString;
using test::SampleBook;

// The faults and counters behind Faults() are shared by all tests of the process, so each test
// starts by resetting them. Comparing opens with closes at the end checks each test for leaked
// handles, even those that are about something else.
class MyBookTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetFaults(); }
  void TearDown() override {
    EXPECT_EQ(Faults().opens, Faults().closes) << "a handle was left open";
  }

  // Writes `bytes` to a file of the scratch directory; returns its path.
  std::u16string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    test::WriteFileBytes(dir_.File(name), bytes);
    return Path16(dir_.File(name));
  }

  test::ScratchDir dir_;
};

TEST_F(MyBookTest, NewObjectIsEmpty) {
  CMyBook book;
  EXPECT_TRUE(*book.GetBook() == tagBookInfo());
  // Both accessors give the same tree, not two copies of it.
  EXPECT_EQ(book.GetBook(), book.GetBookForFriend());
  // Set to a value that cannot be right, so that the check shows that the call wrote the 0.
  MyBookULong len = 99;
  EXPECT_EQ(book.GetBaseAddrForFriend(&len), nullptr);
  EXPECT_EQ(len, 0u);
  // With no image at all GetString still gives a readable empty string, so callers need no null
  // check.
  EXPECT_EQ(ReadString(book.GetString(0)), u"");
}

TEST_F(MyBookTest, LoadGivesTheTreeTheStringsAndTheImage) {
  const SampleBook sample = test::VariedBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("varied.dat", sample.image)), 0, nullptr), 1);
  EXPECT_TRUE(*book.GetBook() == sample.tree);
  ExpectSampleStrings(book, sample);
  EXPECT_EQ(HeldImage(book), sample.image);
  // Offset 0 reads the header bytes as text, up to the first NUL unit.
  std::u16string from_header = ReadString(book.GetString(0));
  ASSERT_GE(from_header.size(), 2u);
  // The image is little-endian: -5 is stored as FB FF FF FF, which reads as the units 0xFFFB and
  // 0xFFFF. Neither is 0, so the text has at least two units.
  EXPECT_EQ(from_header[0], 0xFFFB);  // BookId -5
  EXPECT_EQ(Faults().opens, 1);
  // The whole file is fetched with a single read.
  EXPECT_EQ(Faults().reads, 1);
}

TEST_F(MyBookTest, GetStringNeverLeavesTheImage) {
  SampleBook sample = test::UniformBook(1, 1);
  // A last string without its NUL, at an even and at an odd offset.
  const std::uint32_t end = static_cast<std::uint32_t>(sample.image.size());
  // Three bytes leave half a unit at the end. Load accepts them, as bytes after the book's own
  // content do not make an image invalid.
  sample.image.insert(sample.image.end(), {'A', 0, 'B'});
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("b.dat", sample.image)), 0, nullptr), 1);
  // The missing high byte of the last unit reads as 0, so `B` is complete, and the text ends there
  // as if a NUL followed.
  EXPECT_EQ(ReadString(book.GetString(end)), u"AB");
  // One byte further on the pairs shift: 00 and 42 form the unit 0x4200.
  EXPECT_EQ(ReadString(book.GetString(end + 1)), u"\u4200");
  EXPECT_EQ(ReadString(book.GetString(end + 2)), u"B");
  // This offset equals the size of the image, the first one with nothing to read. It gives an
  // empty text, and so does the largest offset, which must not wrap round when something is added
  // to it.
  EXPECT_EQ(ReadString(book.GetString(end + 3)), u"");
  EXPECT_EQ(ReadString(book.GetString(0xFFFFFFFF)), u"");
}

TEST_F(MyBookTest, UnloadEmptiesTheTreeAndKeepsTheImage) {
  const SampleBook sample = test::VariedBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("v.dat", sample.image)), 0, nullptr), 1);
  // Unload resets the tree alone. Offsets that the host copied from the tree earlier still give
  // their texts afterwards, until another Load replaces the image.
  book.Unload();
  EXPECT_TRUE(*book.GetBook() == tagBookInfo());
  EXPECT_EQ(HeldImage(book), sample.image);
  ExpectSampleStrings(book, sample);
  // A second Unload, or one on an object that never loaded, changes nothing.
  book.Unload();
  EXPECT_TRUE(*book.GetBook() == tagBookInfo());

  CMyBook fresh;
  fresh.Unload();
  EXPECT_TRUE(*fresh.GetBook() == tagBookInfo());
}

TEST_F(MyBookTest, LoadWithoutUnloadAppendsLessons) {
  const SampleBook a = test::VariedBook();
  const SampleBook b = test::UniformBook(2, 3);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("a.dat", a.image)), 0, nullptr), 1);
  ASSERT_EQ(book.Load(P(Write("b.dat", b.image)), 0, nullptr), 1);
  // The fields of the book itself are overwritten by the second Load, while its lessons are added
  // after those already there. The sum below is the old count plus the two lessons of `b`.
  EXPECT_EQ(book.GetBook()->BookId, b.tree.BookId);
  ASSERT_EQ(book.GetBook()->Lessons.size(), a.tree.Lessons.size() + 2);
  EXPECT_TRUE(book.GetBook()->Lessons.back() == b.tree.Lessons.back());
}

TEST_F(MyBookTest, UnloadThenLoadAgain) {
  const SampleBook a = test::VariedBook();
  const SampleBook b = test::WorkedExampleBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("a.dat", a.image)), 0, nullptr), 1);
  book.Unload();
  ASSERT_EQ(book.Load(P(Write("b.dat", b.image)), 0, nullptr), 1);
  // Equality of the whole tree shows that no lesson of the first book is left, in contrast to
  // loading without Unload.
  EXPECT_TRUE(*book.GetBook() == b.tree);
  ExpectSampleStrings(book, b);
}

// Buffers are replaced only for a file larger than the last one.
TEST_F(MyBookTest, BuffersAreReusedForSmallerFiles) {
  std::vector<unsigned char> image = test::EmptyBook().image;
  // Makes a loadable file of exactly `n` bytes by padding an empty book. `n` must not be below the
  // size of that book, or the resize would cut into its records.
  auto sized = [&](std::size_t n) {
    std::vector<unsigned char> bytes = image;
    bytes.resize(n, 0x20);
    return bytes;
  };
  CMyBook book;
  MyBookULong len;
  ASSERT_EQ(book.Load(P(Write("300", sized(300))), 0, nullptr), 1);
  const unsigned char* first = book.GetBaseAddrForFriend(&len);
  EXPECT_EQ(len, 300u);
  // The image lives in one of the two buffers the first Load obtained.
  ASSERT_EQ(book.Load(P(Write("250", sized(250))), 0, nullptr), 1);
  const unsigned char* second = book.GetBaseAddrForFriend(&len);
  EXPECT_EQ(len, 250u);
  ASSERT_EQ(book.Load(P(Write("250", sized(250))), 0, nullptr), 1);
  const unsigned char* third = book.GetBaseAddrForFriend(&len);
  // An object has two buffers and the image may move from one to the other with each Load. After
  // two loads both addresses are known, so a third address would mean a new allocation.
  EXPECT_TRUE(third == first || third == second);
  // 280 bytes fit the buffers, but are more than the last file's 250.
  ASSERT_EQ(book.Load(P(Write("280", sized(280))), 0, nullptr), 1);
  // The comparison covers length and content, so a buffer wrongly taken as too small or too large
  // would show here.
  EXPECT_EQ(HeldImage(book), sized(280));
  book.Unload();
  ASSERT_EQ(book.Load(P(Write("240", sized(240))), 0, nullptr), 1);
  // The buffer still has bytes of longer files behind these 240; the recorded length keeps them
  // out of the image.
  EXPECT_EQ(HeldImage(book), sized(240));
}

TEST_F(MyBookTest, EmptyFile) {
  const std::u16string empty = Write("empty", {});
  CMyBook fresh;
  // A new object has no buffers and an empty file asks for none, so Load gives up before it reads.
  EXPECT_EQ(fresh.Load(P(empty), 0, nullptr), 0);
  EXPECT_EQ(Faults().reads, 0);
  MyBookULong len = 1;
  EXPECT_EQ(fresh.GetBaseAddrForFriend(&len), nullptr);
  EXPECT_EQ(len, 0u);

  // Into an object with buffers the read of 0 bytes succeeds and the parser
  // refuses the empty image.
  const SampleBook sample = test::VariedBook();
  CMyBook used;
  ASSERT_EQ(used.Load(P(Write("v", sample.image)), 0, nullptr), 1);
  used.Unload();
  EXPECT_EQ(used.Load(P(empty), 0, nullptr), 0);
  // The buffers stay, so the address is not null although the image is empty. Callers must go by
  // the length and not by the address.
  EXPECT_NE(used.GetBaseAddrForFriend(&len), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(ReadString(used.GetString(0)), u"");
  // The decrypting path must also refuse an image of no bytes.
  EXPECT_EQ(used.Load(P(empty), 1, reinterpret_cast<const unsigned char*>("pw")), 0);
}

// Each failure of Load returns 0, closes what it opened and leaves the tree
// as it was.
TEST_F(MyBookTest, FailuresLeaveTheTreeAsItWas) {
  const SampleBook loaded = test::VariedBook();
  const SampleBook other = test::UniformBook(3, 2);
  const std::u16string loaded_path = Write("loaded", loaded.image);
  const std::u16string other_path = Write("other", other.image);
  std::vector<unsigned char> truncated = other.image;
  // One byte less than the record region, so the parser runs out of data inside the records and
  // not in the strings.
  truncated.resize(other.region_size - 1);
  const std::u16string truncated_path = Write("truncated", truncated);

  struct Case {
    const char* name;
    // Runs after the first Load, so that the fault hits only the second one. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    void (*arm)();
    std::u16string path;
    int encrypted;
    const char* password;
    // The read is the dividing line: a failure before it leaves the old image, while one during or
    // after it has already overwritten the buffers. The tree survives in both cases.
    bool image_kept;  // the earlier image still reads
  };
  const Case cases[] = {
      {"missing file", [] {}, Path16(dir_.File("nope")), 0, nullptr, true},
      {"open fails", [] { Faults().fail_open = true; }, other_path, 0, nullptr, true},
      {"directory", [] {}, Path16(dir_.path()), 0, nullptr, true},
      {"unpaired surrogate", [] {}, u"\xD800.dat", 0, nullptr, true},
      {"size query fails", [] { Faults().fail_size = true; }, other_path, 0, nullptr, true},
      {"file of 4 GiB or more", [] { Faults().size_high = 1; }, other_path, 0, nullptr, true},
      {"null password", [] {}, other_path, 1, nullptr, true},
      {"short read", [] { Faults().read_limit = 100; }, other_path, 0, nullptr, false},
      {"read error", [] { Faults().fail_read = true; }, other_path, 0, nullptr, false},
      {"truncated image", [] {}, truncated_path, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetFaults();
    // A new object for each case, so that no case starts from what an earlier failure left.
    CMyBook book;
    ASSERT_EQ(book.Load(P(loaded_path), 0, nullptr), 1);
    c.arm();
    EXPECT_EQ(book.Load(P(c.path), c.encrypted,
                        reinterpret_cast<const unsigned char*>(c.password)),
              0);
    // Disarms the fault before the object is examined.
    test::ResetFaults();
    EXPECT_TRUE(*book.GetBook() == loaded.tree);
    if (c.image_kept) {
      EXPECT_EQ(HeldImage(book), loaded.image);
      ExpectSampleStrings(book, loaded);
    }
  }
}

TEST_F(MyBookTest, ShortAndFailedReadsRecordWhatArrived) {
  const SampleBook sample = test::VariedBook();
  const std::u16string path = Write("v", sample.image);
  CMyBook book;
  Faults().read_limit = 100;
  EXPECT_EQ(book.Load(P(path), 0, nullptr), 0);
  MyBookULong len;
  const unsigned char* data = book.GetBaseAddrForFriend(&len);
  // The length is the count that the read returned, here 100 bytes of a longer file, although Load
  // failed.
  EXPECT_EQ(len, 100u);
  ASSERT_NE(data, nullptr);
  // The bytes at this address are still zero over the full size of the file, well past `len`.
  // After a failed read the length therefore does not promise any book data.
  EXPECT_TRUE(std::all_of(data, data + sample.image.size(), [](unsigned char c) { return c == 0; }));

  test::ResetFaults();
  Faults().fail_read = true;
  EXPECT_EQ(book.Load(P(path), 0, nullptr), 0);
  book.GetBaseAddrForFriend(&len);
  // A read that fails outright counts as 0 bytes and replaces the 100 of the call before.
  EXPECT_EQ(len, 0u);
}

TEST_F(MyBookTest, CopyOwnsItsTreeAndImage) {
  const SampleBook sample = test::VariedBook();
  // Held by pointer so that the source can be destroyed before the copy is checked; a copy that
  // shared its memory would then read freed data.
  auto source = std::make_unique<CMyBook>();
  ASSERT_EQ(source->Load(P(Write("v", sample.image)), 0, nullptr), 1);
  CMyBook copy(*source);
  MyBookULong len;
  EXPECT_NE(copy.GetBaseAddrForFriend(&len), source->GetBaseAddrForFriend(&len));
  source.reset();
  EXPECT_TRUE(*copy.GetBook() == sample.tree);
  EXPECT_EQ(HeldImage(copy), sample.image);
  ExpectSampleStrings(copy, sample);

  // A const object, which also shows that GetBook and GetString can be called on one.
  const CMyBook empty_copy{CMyBook()};
  EXPECT_TRUE(*empty_copy.GetBook() == tagBookInfo());
  EXPECT_EQ(ReadString(empty_copy.GetString(0)), u"");
}

TEST_F(MyBookTest, AssignmentReplacesTreeAndImage) {
  const SampleBook a = test::VariedBook();
  const SampleBook b = test::UniformBook(2, 2);
  CMyBook target;
  ASSERT_EQ(target.Load(P(Write("a", a.image)), 0, nullptr), 1);
  {
    // The inner scope destroys the source before the target is checked, so the target must own
    // what it took.
    CMyBook source;
    ASSERT_EQ(source.Load(P(Write("b", b.image)), 0, nullptr), 1);
    target = source;
    // Assignment copies and leaves the source's tree intact.
    EXPECT_TRUE(*source.GetBook() == b.tree);
  }
  EXPECT_TRUE(*target.GetBook() == b.tree);
  EXPECT_EQ(HeldImage(target), b.image);
  ExpectSampleStrings(target, b);

  // A target with buffers larger than the source's image, and the other way.
  CMyBook small;
  ASSERT_EQ(small.Load(P(Write("e", test::EmptyBook().image)), 0, nullptr), 1);
  target = small;
  // The target's earlier image was larger, so its length must shrink with the assignment.
  EXPECT_EQ(HeldImage(target), test::EmptyBook().image);
  // Assigning an object with no image must drop the image held before, and not keep it because
  // there is nothing to copy.
  small = CMyBook();
  EXPECT_EQ(HeldImage(small), std::vector<unsigned char>());
  EXPECT_EQ(ReadString(small.GetString(0)), u"");

  // The alias avoids the warning that compilers give for a plain self-assignment. An assignment
  // that freed its own image before copying would fail here.
  CMyBook& self = target;
  target = self;
  EXPECT_EQ(HeldImage(target), test::EmptyBook().image);
}

// The kernel copies a file into a buffer off a page boundary several times
// slower, so both buffers, and so every image an object holds, start on one.
TEST_F(MyBookTest, ImagesStartOnAPageBoundary) {
  const SampleBook sample = test::VariedBook();
  CMyBook first, second;
  ASSERT_EQ(first.Load(P(Write("v", sample.image)), 0, nullptr), 1);
  // A second Load into the same buffers takes the image from the other one.
  ASSERT_EQ(second.Load(P(Write("v", sample.image)), 0, nullptr), 1);
  // Unload keeps the buffers, so the next Load can use them again.
  second.Unload();
  ASSERT_EQ(second.Load(P(Write("e", test::EmptyBook().image)), 0, nullptr), 1);
  CMyBook copy(first);
  CMyBook assigned;
  assigned = second;
  const struct {
    const char* name;
    CMyBook* book;
  } cases[] = {{"loaded", &first}, {"loaded again", &second},
               {"copy", &copy}, {"assigned", &assigned}};
  for (const auto& c : cases) {
    MyBookULong len = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(c.book->GetBaseAddrForFriend(&len));
    // A page is taken as 4096 bytes: address 0x7000 passes, while 0x7010 leaves 16 and fails.
    EXPECT_EQ(address % 4096, 0u) << c.name;
  }
}

TEST_F(MyBookTest, HostMayEditTheTreeInPlace) {
  const SampleBook sample = test::VariedBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("v", sample.image)), 0, nullptr), 1);
  // GetBookForFriend gives write access to the tree itself, so GetBook sees the change at once.
  // The first lesson had two key sentences, and one is left.
  book.GetBookForFriend()->Lessons[0].KeySentences.pop_back();
  EXPECT_EQ(book.GetBook()->Lessons[0].KeySentences.size(), 1u);
}

}  // namespace
}  // namespace mybook
