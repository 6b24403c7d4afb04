// Running out of memory at every allocation of Load, copy construction,
// assignment, the save and the text report, one allocation after another:
// each failure surfaces as std::bad_alloc (Load's own buffer requests as its
// 0), nothing leaks, no file stays open, and the objects stay as promised.
#include "book/MyBook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/book_checks.h"
#include "tests/support/failing_allocator.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::ExpectSampleStrings;
using test::ForEachAllocationFailure;
using test::HeldImage;
using test::LiveAllocations;
using test::OpenDescriptors;
using test::Outcome;
using test::P;
using test::Path16;
using test::SampleBook;

// Also passed to Load for plain files, where the flag 0 makes it irrelevant.
const unsigned char kPassword[] = "pass";

class OutOfMemoryTest : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& name, const Bytes& bytes) {
    test::WriteFileBytes(dir_.File(name), bytes);
    return Path16(dir_.File(name));
  }

  // A new object, holding `sample` when one is given.
  std::unique_ptr<CMyBook> Holding(const SampleBook* sample) {
    // The object and its Load allocate too, so this must be called outside the step whose
    // allocations are made to fail.
    auto book = std::make_unique<CMyBook>();
    if (sample) {
      EXPECT_EQ(book->Load(P(Write("held.dat", sample->image)), 0, nullptr), 1);
    }
    return book;
  }

  test::ScratchDir dir_;
};

// A failed Load leaves the tree as it was; a buffer request that fails ends
// it with 0 and no buffers. Either way the object then loads the book.
TEST_F(OutOfMemoryTest, LoadLeavesTheTreeAndLoadsAfterwards) {
  const SampleBook varied = test::VariedBook();
  const SampleBook smaller = test::UniformBook(1, 1);
  const SampleBook larger = test::UniformBook(6, 3);
  // The two sizes decide whether Load needs new buffers: after the smaller book the varied one
  // does not fit, after the larger one it does.
  ASSERT_LT(smaller.image.size(), varied.image.size());
  ASSERT_GT(larger.image.size(), varied.image.size());
  const std::u16string plain = Write("varied.dat", varied.image);
  const std::u16string encrypted =
      Write("varied.enc", EncryptImage(varied.image, kPassword));

  struct Start {
    const char* name;
    const SampleBook* held;  // loaded before, and left in the tree
    bool encrypted;
    // Whether this Load has to obtain buffers. Only those requests turn a lack of memory into a
    // return of 0, so the count of quiet failures below depends on it.
    bool requests_buffers;
  };
  const Start starts[] = {
      {"new object", nullptr, false, true},
      {"smaller book held", &smaller, false, true},
      {"larger book held", &larger, false, false},
      {"encrypted, new object", nullptr, true, true},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    const std::u16string& path = start.encrypted ? encrypted : plain;
    auto load = [&](CMyBook& book) {
      return book.Load(P(path), start.encrypted ? 1 : 0, kPassword);
    };
    tagBookInfo before;
    Bytes image_before;
    if (start.held) {
      before = start.held->tree;
      image_before = start.held->image;
    }
    // What a successful Load must give: the fields of the varied book, with the held lessons in
    // front, because Load appends to what is there.
    tagBookInfo after = varied.tree;
    after.Lessons.insert(after.Lessons.begin(), before.Lessons.begin(),
                         before.Lessons.end());

    load(*Holding(start.held));  // once, so that nothing made lazily counts
    // Measured while no book exists, so later comparisons are valid only after `book` has been
    // reset.
    const long live = LiveAllocations();
    const int fds = OpenDescriptors();
    std::unique_ptr<CMyBook> book = Holding(start.held);
    // Neither of Load's results, so an attempt that threw cannot pass for one that returned.
    int result = -1;
    int quiet_failures = 0;
    // Runs the first function again and again with a later allocation failing each time, calls the
    // second after each failure, and ends with a run in which nothing failed. The result is the
    // number of failures.
    const long failures = ForEachAllocationFailure(
        [&] {
          result = -1;
          result = load(*book);
        },
        [&](Outcome outcome) {
          // Holds for both outcomes, the exception and the quiet 0.
          EXPECT_TRUE(*book->GetBook() == before);
          if (outcome == Outcome::kFailedQuietly) {
            ++quiet_failures;
            EXPECT_EQ(result, 0);
            // The buffer requests failed, or the file could not be opened.
            MyBookULong len = 1;
            // If the file could not be opened, the buffers were not touched and the earlier image
            // must still be there. If a buffer request failed, both address and length must be
            // gone.
            if (book->GetBaseAddrForFriend(&len)) {
              EXPECT_EQ(HeldImage(*book), image_before);
            } else {
              EXPECT_EQ(len, 0u);
            }
          }
          EXPECT_EQ(OpenDescriptors(), fds);
          // The failed object must still be usable, and the lessons must be added once: a partly
          // built tree left by the failure would show up here.
          EXPECT_EQ(load(*book), 1);
          EXPECT_TRUE(*book->GetBook() == after);
          ExpectSampleStrings(*book, varied);
          // This successful Load changed the object, so it is dropped for the leak check and built
          // anew. Each failure thus starts from the same state.
          book.reset();
          EXPECT_EQ(LiveAllocations(), live) << "leaked";
          book = Holding(start.held);
        });
    // This is the final run, the one without a failure.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(*book->GetBook() == after);
    ExpectSampleStrings(*book, varied);
    // Guards against a run in which failures were never really injected, where the checks above
    // would not have been reached.
    EXPECT_GT(failures, 10);
    if (start.requests_buffers) {
      // There are two buffers, and the request for each has to fail once.
      EXPECT_GE(quiet_failures, 2);
    }
    book.reset();
    EXPECT_EQ(LiveAllocations(), live);
  }
}

TEST_F(OutOfMemoryTest, CopyThrowsAndLeavesTheSource) {
  const SampleBook varied = test::VariedBook();
  std::unique_ptr<CMyBook> source = Holding(&varied);
  // Counted with the source alive, so any excess after a failed copy belongs to the copy.
  const long live = LiveAllocations();
  std::unique_ptr<CMyBook> copy;
  const long failures = ForEachAllocationFailure(
      [&] { copy = std::make_unique<CMyBook>(*source); },
      [&](Outcome outcome) {
        // Copying has no return value to report with, so unlike Load it must throw in each case.
        EXPECT_EQ(outcome, Outcome::kThrewBadAlloc);
        // The assignment to `copy` is not reached when the constructor throws.
        EXPECT_FALSE(copy);
        EXPECT_EQ(LiveAllocations(), live) << "leaked";
        EXPECT_TRUE(*source->GetBook() == varied.tree);
        EXPECT_EQ(HeldImage(*source), varied.image);
      });
  EXPECT_GT(failures, 10);
  // The source goes first, so the checks below read only memory that the copy owns.
  source.reset();
  EXPECT_TRUE(*copy->GetBook() == varied.tree);
  EXPECT_EQ(HeldImage(*copy), varied.image);
  ExpectSampleStrings(*copy, varied);
}

// Assignment either completes or leaves the target exactly as it was.
TEST_F(OutOfMemoryTest, FailedAssignmentLeavesTheTarget) {
  const SampleBook varied = test::VariedBook();
  const SampleBook earlier = test::UniformBook(2, 2);
  std::unique_ptr<CMyBook> source = Holding(&varied);
  std::unique_ptr<CMyBook> target = Holding(&earlier);
  // Includes both objects. A failed assignment has to release what it had obtained and keep what
  // the target held, so the count must come out equal.
  const long live = LiveAllocations();
  const long failures = ForEachAllocationFailure(
      [&] { *target = *source; },
      [&](Outcome outcome) {
        EXPECT_EQ(outcome, Outcome::kThrewBadAlloc);
        EXPECT_EQ(LiveAllocations(), live) << "leaked";
        EXPECT_TRUE(*target->GetBook() == earlier.tree);
        EXPECT_EQ(HeldImage(*target), earlier.image);
        // Reading the strings goes beyond comparing the tree: it shows that the old offsets still
        // fit the old image.
        ExpectSampleStrings(*target, earlier);
        EXPECT_TRUE(*source->GetBook() == varied.tree);
      });
  EXPECT_GT(failures, 10);
  source.reset();
  EXPECT_TRUE(*target->GetBook() == varied.tree);
  ExpectSampleStrings(*target, varied);
}

// A save that runs out of memory leaves the file on disk as it was, with no
// temporary beside it, and the object unchanged.
struct SaveCase {
  const char* name;
  bool grow;  // the tree's record region outgrows the held one
  bool link;  // the path is a link to the book
};

// GoogleTest finds this by its name and uses it in messages; without it the parameter would be
// printed as raw bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSaveTest : public OutOfMemoryTest,
                       public ::testing::WithParamInterface<SaveCase> {};

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Saves, FailedSaveTest,
    ::testing::Values(SaveCase{"RegionKept", false, false},
                      SaveCase{"RegionGrown", true, false},
                      SaveCase{"ThroughALink", false, true}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

TEST_P(FailedSaveTest, KeepsTheOldFile) {
  const SaveCase& c = GetParam();
#if defined(_WIN32)
  if (c.link) GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  const SampleBook varied = test::VariedBook();
  const Bytes old_file = test::UniformBook(1, 1).image;
  std::unique_ptr<CMyBook> book = Holding(&varied);
  // One more sentence makes the records need more room than they have in the held image. The
  // copied offsets still point at valid texts there.
  if (c.grow) {
    tagLessonInfo& lesson = book->GetBookForFriend()->Lessons[0];
    lesson.FreeDialog.push_back(lesson.KeySentences[0]);
  }
  // Copied after the edit, since a failed save must keep the host's changes as well.
  const tagBookInfo tree = *book->GetBook();
  const std::u16string expected_path = Path16(dir_.File("expected.dat"));
  // A save without failures supplies the reference. It also runs before the allocation count is
  // taken, so nothing made lazily is mistaken for a leak.
  book->BinToFile(P(expected_path));
  const Bytes expected = test::ReadFileBytes(dir_.File("expected.dat"));
  std::filesystem::remove(dir_.File("book.dat"));
  Write(c.link ? "linked.dat" : "book.dat", old_file);
  // The link's target is relative, so it is resolved in the directory of the link.
  if (c.link) std::filesystem::create_symlink("linked.dat", dir_.File("book.dat"));
  const std::u16string path = Path16(dir_.File("book.dat"));

  // Taken once the old file and the link are in place, so a leftover temporary would appear as an
  // extra entry.
  const std::set<std::string> entries = dir_.Entries();
  const long live = LiveAllocations();
  const int fds = OpenDescriptors();
  const long failures = ForEachAllocationFailure(
      [&] { book->BinToFile(P(path)); },
      [&](Outcome outcome) {
        EXPECT_EQ(outcome, Outcome::kThrewBadAlloc);
        // Through a link this reads the file it points to, so the target must be unchanged too.
        EXPECT_EQ(test::ReadFileBytes(dir_.File("book.dat")), old_file);
        EXPECT_EQ(dir_.Entries(), entries);
        EXPECT_EQ(OpenDescriptors(), fds);
        EXPECT_EQ(LiveAllocations(), live) << "leaked";
        EXPECT_TRUE(*book->GetBook() == tree);
        EXPECT_EQ(HeldImage(*book), varied.image);
      });
  EXPECT_GT(failures, 3);
  EXPECT_EQ(test::ReadFileBytes(dir_.File("book.dat")), expected);
  // A save through a link must write to its target. Renaming a new file over the path would turn
  // the link into a regular file.
  EXPECT_EQ(std::filesystem::is_symlink(dir_.File("book.dat")), c.link);
}

TEST_F(OutOfMemoryTest, FailedDumpLeavesTheObjectAndNoFileOpen) {
  const SampleBook varied = test::VariedBook();
  std::unique_ptr<CMyBook> book = Holding(&varied);
  const std::u16string expected_path = Path16(dir_.File("expected.txt"));
  // The reference report, written without failures and before the counts are taken.
  book->Dump(P(expected_path));
  const std::u16string path = Path16(dir_.File("report.txt"));
  const long live = LiveAllocations();
  const int fds = OpenDescriptors();
  // Unlike a save, a failed report makes no promise about the file at its path; only the object,
  // the memory and the descriptors are checked after each failure.
  const long failures = ForEachAllocationFailure(
      [&] { book->Dump(P(path)); },
      [&](Outcome outcome) {
        EXPECT_EQ(outcome, Outcome::kThrewBadAlloc);
        EXPECT_EQ(OpenDescriptors(), fds);
        EXPECT_EQ(LiveAllocations(), live) << "leaked";
        EXPECT_TRUE(*book->GetBook() == varied.tree);
        EXPECT_EQ(HeldImage(*book), varied.image);
      });
  EXPECT_GT(failures, 2);
  // The last run succeeds on the same path, so whatever the failed attempts left in the file must
  // have been replaced completely.
  EXPECT_EQ(test::ReadFileBytes(dir_.File("report.txt")),
            test::ReadFileBytes(dir_.File("expected.txt")));
}

}  // namespace
}  // namespace mybook
