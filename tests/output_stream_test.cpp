// The output stream: buffered writes, and the replacement of a
// file by a temporary one that happens only when every write succeeded.
#include "platform/output_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::Path16;
using test::ReadFileBytes;
using test::WriteFileBytes;

// More than the stream's buffer, so that blocks go out both buffered and
// directly.
Bytes Pattern(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

TEST(OutputStreamTest, WritesInOrderAndTruncates) {
  test::ScratchDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, Bytes(300000, 0xAA));  // longer than what follows
  const Bytes big = Pattern(100000);
  auto out = OutputStream::Open(Path16(path).c_str());
  ASSERT_TRUE(out);
  out->Write("abc", 3);
  out->Write(big.data(), big.size());
  out->Write("de", 2);
  ASSERT_TRUE(out->Commit());

  Bytes expected = big;
  expected.insert(expected.begin(), {'a', 'b', 'c'});
  expected.push_back('d');
  expected.push_back('e');
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(OutputStreamTest, TemporaryReplacesTheTargetOnlyOnCommit) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  const Bytes old_bytes = Pattern(5000);
  WriteFileBytes(path, old_bytes);
  {
    auto out = OutputStream::OpenTemporaryFor(Path16(path).c_str());
    ASSERT_TRUE(out);
    out->Write("new", 3);
    EXPECT_EQ(ReadFileBytes(path), old_bytes);
    EXPECT_EQ(dir.Entries().size(), 2u);  // the temporary, beside the target
    ASSERT_TRUE(out->Commit());
  }
  EXPECT_EQ(ReadFileBytes(path), Bytes({'n', 'e', 'w'}));
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));

  // A stream dropped without Commit leaves the target and no temporary.
  OutputStream::OpenTemporaryFor(Path16(path).c_str())->Write("lost", 4);
  EXPECT_EQ(ReadFileBytes(path), Bytes({'n', 'e', 'w'}));
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));
}

TEST(OutputStreamTest, FailedWriteKeepsTheTargetAndRemovesTheTemporary) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  const Bytes old_bytes = Pattern(3000);
  WriteFileBytes(path, old_bytes);
  const Bytes big = Pattern(2 * OutputStream::kBufferSize);  // written past the buffer
  {
    test::FileSizeLimit limit(4096);
    auto out = OutputStream::OpenTemporaryFor(Path16(path).c_str());
    ASSERT_TRUE(out);
    out->Write(big.data(), big.size());
    out->Write("x", 1);
    EXPECT_FALSE(out->ok());
    EXPECT_FALSE(out->Commit());
  }
  EXPECT_EQ(ReadFileBytes(path), old_bytes);
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));

  // Buffered bytes that fail only at Commit count as well.
  {
    test::FileSizeLimit limit(10);
    auto out = OutputStream::OpenTemporaryFor(Path16(path).c_str());
    ASSERT_TRUE(out);
    out->Write(big.data(), 100);
    EXPECT_TRUE(out->ok());
    EXPECT_FALSE(out->Commit());
  }
  EXPECT_EQ(ReadFileBytes(path), old_bytes);
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));
}

TEST(OutputStreamTest, TemporaryIsRefusedWhereNoFileCouldBeWritten) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  const std::string cases[] = {
      "",
      dir.path(),
      dir.File("sub"),
      dir.File("sub/"),
      dir.File("missing/book.dat"),
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(OutputStream::OpenTemporaryFor(Path16(path).c_str())) << path;
  }
  EXPECT_FALSE(OutputStream::OpenTemporaryFor(nullptr));
  EXPECT_FALSE(OutputStream::Open(nullptr));
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"sub"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub")));
}

TEST(OutputStreamTest, ReadOnlyTargetIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  WriteFileBytes(path, {1, 2, 3});
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(OutputStream::OpenTemporaryFor(Path16(path).c_str()));
  EXPECT_EQ(ReadFileBytes(path), Bytes({1, 2, 3}));
}

// Replacing keeps what writing into the old file would have kept: its
// permissions, and a link that leads to it.
TEST(OutputStreamTest, ReplacementKeepsPermissionsAndLinks) {
  test::ScratchDir dir;
  const std::string real = dir.File("real.dat");
  const std::string link = dir.File("link.dat");
  WriteFileBytes(real, Pattern(100));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink("real.dat", link);

  auto out = OutputStream::OpenTemporaryFor(Path16(link).c_str());
  ASSERT_TRUE(out);
  out->Write("via link", 8);
  ASSERT_TRUE(out->Commit());

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), Bytes({'v', 'i', 'a', ' ', 'l', 'i', 'n', 'k'}));
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"link.dat", "real.dat"}));
}

// The temporary's name does not grow with the target's, so a target whose
// name is as long as a name may be can still be replaced.
TEST(OutputStreamTest, LongestFileNameCanBeReplaced) {
  test::ScratchDir dir;
  const std::string path = dir.File(std::string(255, 'n'));
  WriteFileBytes(path, {9});
  auto out = OutputStream::OpenTemporaryFor(Path16(path).c_str());
  ASSERT_TRUE(out);
  out->Write("ok", 2);
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ReadFileBytes(path), Bytes({'o', 'k'}));
}

}  // namespace
}  // namespace mybook
