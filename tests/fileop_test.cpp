// libfileop, the stand-in for the host's file-access library.
#include "platform/fileop.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using test::Path16;

TEST(FileOpTest, OpensReadsAndSizesRegularFiles) {
  test::ScratchDir dir;
  const std::vector<unsigned char> bytes(5000, 0x5A);
  test::WriteFileBytes(dir.File("f"), bytes);
  void* file = _FileOp_CreateFileForRead(Path16(dir.File("f")).c_str());
  ASSERT_NE(file, nullptr);
  std::uint32_t high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 5000u);
  EXPECT_EQ(high, 0u);
  std::vector<unsigned char> got(6000);
  EXPECT_EQ(_FileOp_ReadFile(file, got.data(), 6000), 5000);
  EXPECT_EQ(_FileOp_ReadFile(file, got.data(), 10), 0);
  EXPECT_EQ(_FileOp_ReadFile(file, got.data(), -1), -1);
  got.resize(5000);
  EXPECT_EQ(got, bytes);
  _FileOp_CloseFile(file);
  _FileOp_CloseFile(nullptr);
}

TEST(FileOpTest, RefusesWhatIsNotARegularFile) {
  test::ScratchDir dir;
  for (const std::u16string& path :
       {Path16(dir.path()), Path16(dir.File("missing")), std::u16string(),
        std::u16string(u"\xDBFF")}) {
    EXPECT_EQ(_FileOp_CreateFileForRead(path.c_str()), nullptr);
  }
  EXPECT_EQ(_FileOp_CreateFileForRead(nullptr), nullptr);
  EXPECT_EQ(GetFileSize(nullptr, nullptr), kInvalidFileSize);
}

}  // namespace
}  // namespace mybook
