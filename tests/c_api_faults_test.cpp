// The C interface when the system fails it: running out of memory at each
// allocation of a call, one after another (the call answers MYBOOK_E_NOMEM,
// no exception leaves it, nothing leaks, the book is as it was), and a disk
// that takes no more bytes (MYBOOK_E_IO, the old file kept). The program
// links the interface's objects over the test allocator and the failing
// write seam, the same on every platform.
#include "mybook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "image/image_layout.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/write_faults.h"

namespace mybook {
namespace {

using test::ForEachAllocationFailure;
using test::Outcome;

// What a book holds, as far as the calls below can change it.
std::string Summary(const mybook_book* book) {
  std::uint32_t lessons = 0;
  EXPECT_EQ(mybook_lesson_count(book, &lessons), MYBOOK_OK);
  std::string summary = std::to_string(lessons);
  char text[128];
  std::size_t needed = 0;
  mybook_title_utf8(book, 0, 0, MYBOOK_BOOK_NAME, text, sizeof text, &needed);
  summary += std::string("|") + text;
  if (mybook_string_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH,
                         text, sizeof text, &needed) == MYBOOK_OK) {
    summary += std::string("|") + text;
  }
  return summary;
}

class CApiFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetWriteFaults();
    path_ = dir_.File("book.dat");
    test::WriteFileBytes(path_, sample_.image);
    ASSERT_EQ(mybook_open(path_.c_str(), nullptr, &book_), MYBOOK_OK);
  }
  void TearDown() override { mybook_close(book_); }

  // Runs `call` with each of its allocations failing in turn.
  void Exhaust(const char* what, const std::function<mybook_status()>& call) {
    const std::string before = Summary(book_);
    const long live = test::LiveAllocations();
    const long runs = ForEachAllocationFailure(
        [&] {
          const mybook_status s = call();
          EXPECT_TRUE(s == MYBOOK_E_NOMEM || s == MYBOOK_OK) << what << ": "
                                                             << mybook_status_name(s);
          last_ = s;
        },
        [&](Outcome outcome) {
          EXPECT_EQ(outcome, Outcome::kFailedQuietly) << what << ": an exception left";
          if (last_ == MYBOOK_E_NOMEM) {
            EXPECT_EQ(Summary(book_), before) << what;
          }
          EXPECT_EQ(test::LiveAllocations(), live) << what << ": a leak";
        });
    EXPECT_GT(runs, 0) << what << " allocates nothing";
  }

  test::ScratchDir dir_;
  test::SampleBook sample_ = test::VariedBook();
  std::string path_;
  mybook_book* book_ = nullptr;
  mybook_status last_ = MYBOOK_OK;
};

TEST_F(CApiFaultsTest, EveryCallReportsItAndChangesNothing) {
  Exhaust("open", [&] {
    mybook_book* book = nullptr;
    const mybook_status s = mybook_open(path_.c_str(), nullptr, &book);
    mybook_close(book);
    return s;
  });
  Exhaust("load", [&] { return mybook_load(book_, path_.c_str(), nullptr); });
  Exhaust("load memory", [&] {
    return mybook_load_memory(book_, sample_.image.data(), sample_.image.size(), nullptr);
  });
  // Each edit that succeeded is undone, so the next run starts from the
  // same book with the same history: one step to redo, which the edit
  // replaces. The first edit moves the book into the editor's hands.
  auto edit_then_undo = [&](const std::function<mybook_status()>& edit) {
    return [&, edit] {
      const mybook_status s = edit();
      if (s == MYBOOK_OK) {
        while (mybook_undo(book_) == MYBOOK_E_NOMEM) {
        }
      }
      return s;
    };
  };
  auto insert = [&] { return mybook_insert_lesson(book_, 1); };
  auto title = [&] {
    return mybook_set_title_utf8(book_, 0, 0, MYBOOK_BOOK_NAME,
                                 "a title past the short-string room");
  };
  auto move = [&] { return mybook_move_lesson(book_, 0, 1); };
  ASSERT_EQ(edit_then_undo(insert)(), MYBOOK_OK);
  Exhaust("insert", edit_then_undo(insert));
  Exhaust("title", edit_then_undo(title));
  Exhaust("move", edit_then_undo(move));
  Exhaust("string", [&] {
    char text[8];
    std::size_t needed = 0;
    return mybook_string_utf8(book_, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                              MYBOOK_SENTENCE_ENGLISH, text, sizeof text, &needed);
  });
  const std::string saved = dir_.File("saved.dat");
  const std::string encrypted = dir_.File("saved.enc");
  const std::string report = dir_.File("report.txt");
  Exhaust("save", [&] { return mybook_save(book_, saved.c_str()); });
  Exhaust("encrypted save", [&] { return mybook_save_encrypted(book_, encrypted.c_str(), "pw"); });
  Exhaust("dump", [&] { return mybook_dump(book_, report.c_str()); });
  Exhaust("build", [&] {
    mybook_builder* builder = nullptr;
    mybook_book* records = nullptr;
    mybook_book* built = nullptr;
    std::uint32_t handle = 0;
    mybook_status s = mybook_builder_new(&builder);
    if (s == MYBOOK_OK) s = mybook_builder_add_utf8(builder, "text", &handle);
    if (s == MYBOOK_OK) s = mybook_new(&records);
    if (s == MYBOOK_OK) s = mybook_insert_lesson(records, 0);
    if (s == MYBOOK_OK) s = mybook_insert_sentence(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0);
    if (s == MYBOOK_OK) s = mybook_build(builder, records, &built);
    mybook_close(built);
    mybook_close(records);
    mybook_builder_free(builder);
    return s;
  });
}

TEST_F(CApiFaultsTest, AFullDiskIsAnIoErrorAndKeepsTheOldFile) {
  const std::string saved = dir_.File("saved.dat");
  const std::vector<unsigned char> old_bytes = {1, 2, 3};
  test::WriteFileBytes(saved, old_bytes);
  ASSERT_GT(sample_.image.size(), 1000u);
  {
    const test::FileSizeLimit limit(1000);
    EXPECT_EQ(mybook_save(book_, saved.c_str()), MYBOOK_E_IO);
    EXPECT_EQ(mybook_save_encrypted(book_, saved.c_str(), "pw"), MYBOOK_E_IO);
    EXPECT_EQ(mybook_dump(book_, dir_.File("report.txt").c_str()), MYBOOK_E_IO);
  }
  EXPECT_EQ(test::ReadFileBytes(saved), old_bytes);
  EXPECT_EQ(mybook_save(book_, saved.c_str()), MYBOOK_OK);
}

// A plain book made to be encrypted, and a decrypted one: the memory that
// held their text is wiped before it goes, and no call's released block
// holds a title of the book.
TEST_F(CApiFaultsTest, NoPlaintextInReleasedMemory) {
  // A title: it stands in the record region, which the writer puts first,
  // so a buffer that grows as the file is written held it.
  const std::u16string title = u"No paragraphs";
  std::vector<unsigned char> needle;
  for (const char16_t unit : title) {
    needle.push_back(static_cast<unsigned char>(unit));
    needle.push_back(static_cast<unsigned char>(unit >> 8));
  }
  const std::string encrypted = dir_.File("book.enc");
  test::WatchReleasesFor(needle.data(), needle.size());
  EXPECT_EQ(mybook_save_encrypted(book_, encrypted.c_str(), "pw"), MYBOOK_OK);
  EXPECT_EQ(test::StopWatchingReleases(), 0) << "encrypted save";
  const std::vector<unsigned char> cipher = test::ReadFileBytes(encrypted);
  mybook_book* book = nullptr;
  test::WatchReleasesFor(needle.data(), needle.size());
  EXPECT_EQ(mybook_open_memory(cipher.data(), cipher.size(), "pw", &book), MYBOOK_OK);
  // A book whose lesson count is past what its file holds decrypts but
  // does not parse: refused, and its plaintext wiped all the same.
  std::vector<unsigned char> damaged = sample_.image;
  for (std::uint32_t i = 0; i < 4; ++i) damaged[kLessonCountAt + i] = 0xFF;
  const std::vector<unsigned char> damaged_cipher =
      EncryptImage(damaged, reinterpret_cast<const unsigned char*>("pw"));
  EXPECT_EQ(mybook_load_memory(book, damaged_cipher.data(), damaged_cipher.size(), "pw"),
            MYBOOK_E_PASSWORD);
  mybook_close(book);
  EXPECT_EQ(test::StopWatchingReleases(), 0) << "encrypted open and a refused load";
}

}  // namespace
}  // namespace mybook
