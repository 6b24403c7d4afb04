// The longest book file: BinToFile refuses to write a file one byte longer
// than Load reads, and keeps the file already there; a file of exactly the
// limit is written and read back. The books are sparse files of 2 GiB whose
// string pool is a hole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "image/book_builder.h"
#include "image/image_layout.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using test::P;
using test::Path16;

// Both buffers of a 2 GiB Load, the copy read back and some room.
constexpr std::uint64_t kMemoryNeeded = 7ull << 30;

// Linux's estimate in /proc/meminfo; 0 where there is none, and the tests
// that need the memory skip.
std::uint64_t AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib << 10;
  }
  return 0;
}

// A book of one empty lesson whose pool is a hole, `size` bytes in all; false
// when the file system cannot hold a file that long.
bool WriteSparseBook(const std::string& path, std::uint64_t size) {
  tagBookInfo tree;
  tree.Lessons.resize(1);
  const std::vector<unsigned char> records = EncodeBookImage(tree, {});
  test::WriteFileBytes(path, records);
  const int fd = ::open(path.c_str(), O_WRONLY);
  const bool grown = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (fd >= 0) ::close(fd);
  return grown;
}

std::uint64_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::uint64_t>(in.tellg()) : 0;
}

TEST(BookSizeLimitTest, WriterRefusesExactlyWhereLoadRefuses) {
  test::ScratchDir dir;
  struct statvfs fs;
  ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (free_bytes < (3ull << 30)) {
    GTEST_SKIP() << "the file system holding " << dir.path()
                 << " has less than 3 GiB free for a 2 GiB book";
  }
  if (AvailableMemory() < kMemoryNeeded) {
    GTEST_SKIP() << "less than 7 GiB of memory available for two 2 GiB books";
  }
  if (!WriteSparseBook(dir.File("past"), std::uint64_t{kMaxBookFileSize} + 1)) {
    GTEST_SKIP() << "the file system cannot hold a sparse file of 2 GiB";
  }
  // Load's own side of the limit.
  {
    CMyBook past;
    EXPECT_EQ(past.Load(P(Path16(dir.File("past"))), 0, nullptr), 0);
  }

  // A key sentence more makes the record region 66 bytes longer, and the
  // saved file as much longer than the book loaded.
  const std::vector<unsigned char> old_file = {1, 2, 3};
  struct Case {
    std::uint64_t loaded_size;
    bool written;
  };
  const Case cases[] = {
      {kMaxBookFileSize - 65, false},  // would be the limit + 1
      {kMaxBookFileSize - 66, true},   // is the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded_size);
    const std::string loaded = dir.File("loaded");
    ASSERT_TRUE(WriteSparseBook(loaded, c.loaded_size));
    const std::string saved = dir.File("saved");
    test::WriteFileBytes(saved, old_file);
    {
      auto book = std::make_unique<CMyBook>();
      ASSERT_EQ(book->Load(P(Path16(loaded)), 0, nullptr), 1);
      ::unlink(loaded.c_str());
      book->GetBookForFriend()->Lessons[0].KeySentences.resize(1);
      book->BinToFile(P(Path16(saved)));
    }
    if (!c.written) {
      ASSERT_EQ(FileSize(saved), old_file.size());
      EXPECT_EQ(test::ReadFileBytes(saved), old_file);
      continue;
    }
    EXPECT_EQ(FileSize(saved), kMaxBookFileSize);
    CMyBook back;
    ASSERT_EQ(back.Load(P(Path16(saved)), 0, nullptr), 1);
    ASSERT_EQ(back.GetBook()->Lessons.size(), 1u);
    EXPECT_EQ(back.GetBook()->Lessons[0].KeySentences.size(), 1u);
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"past", "saved"}));
}

}  // namespace
}  // namespace mybook
