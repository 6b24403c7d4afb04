// What only the Windows build shows: the kernel's own UTF-16 names, both
// separators, drive and UNC prefixes, files that another handle holds
// without sharing, and the interface's native widths.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "book/MyBook.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

static_assert(std::is_same_v<MyBookChar, wchar_t> && sizeof(wchar_t) == 2,
              "the interface takes the platform's UTF-16 wchar_t");
static_assert(std::is_same_v<MyBookULong, unsigned long> && sizeof(unsigned long) == 4,
              "lengths and offsets are the platform's 32-bit unsigned long");

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class WindowsTest : public ::testing::Test {
 protected:
  // The scratch directory as Windows names it, with backslashes.
  std::wstring Dir() const { return fs::u8path(dir_.path()).wstring(); }

  test::ScratchDir dir_;
};

TEST_F(WindowsTest, NonBmpAndNonAsciiNamesReachTheFilesAsTheyAre) {
  const test::SampleBook sample = test::VariedBook();
  // A Chinese directory, and a file name with a surrogate pair (U+1F600).
  const std::wstring sub = Dir() + L"\\\u8BFE\u672C";
  const std::wstring book = sub + L"\\\xD83D\xDE00 book.dat";
  const std::wstring report = sub + L"\\\xD83D\xDE00 report.txt";

  CMyBook source;
  test::WriteFileBytes(dir_.File("in.dat"), sample.image);
  ASSERT_EQ(source.Load(test::P(test::Path16(dir_.File("in.dat"))), 0, nullptr), 1);
  source.BinToFile(book.c_str());
  source.Dump(report.c_str());
  ASSERT_TRUE(fs::is_regular_file(fs::path(book)));
  ASSERT_TRUE(fs::is_regular_file(fs::path(report)));
  EXPECT_EQ(fs::file_size(fs::path(book)), sample.image.size());

  CMyBook reloaded;
  EXPECT_EQ(reloaded.Load(book.c_str(), 0, nullptr), 1);
  EXPECT_TRUE(*reloaded.GetBook() == sample.tree);
}

TEST_F(WindowsTest, BothSeparatorsMakeDirectories) {
  CMyBook::MyCreateDirectoryWithFileName((Dir() + L"\\a/b\\c/book.dat").c_str());
  EXPECT_TRUE(fs::is_directory(fs::path(Dir() + L"\\a\\b\\c")));
  EXPECT_FALSE(fs::exists(fs::path(Dir() + L"\\a\\b\\c\\book.dat")));
}

// The first calls of a drive path name the bare drive ("C:"); those of a UNC
// path name "", "\\" and the server. They fail, and the walk goes on.
TEST_F(WindowsTest, DriveAndUncPrefixesAreIgnored) {
  const std::wstring dir = Dir();
  ASSERT_TRUE(dir.size() > 2 && dir[1] == L':') << "the scratch directory has no drive";
  CMyBook::MyCreateDirectoryWithFileName((dir + L"\\x\\y\\f.dat").c_str());
  EXPECT_TRUE(fs::is_directory(fs::path(dir + L"\\x\\y")));

  const std::wstring unc = L"\\\\mybook-no-such-server\\share\\d\\f.dat";
  CMyBook::MyCreateDirectoryWithFileName(unc.c_str());
  CMyBook book;
  book.BinToFile(unc.c_str());  // nothing to write to: returns all the same
}

TEST_F(WindowsTest, SaveOverAFileHeldWithoutSharingKeepsIt) {
  const test::SampleBook sample = test::UniformBook(2, 2);
  const Bytes old_bytes = test::UniformBook(1, 1).image;
  const std::string path = dir_.File("held.dat");
  test::WriteFileBytes(path, old_bytes);
  const std::wstring wide = fs::u8path(path).wstring();
  CMyBook book;
  test::WriteFileBytes(dir_.File("in.dat"), sample.image);
  ASSERT_EQ(book.Load(test::P(test::Path16(dir_.File("in.dat"))), 0, nullptr), 1);
  const auto entries = dir_.Entries();

  const HANDLE held = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  book.BinToFile(wide.c_str());
  ::CloseHandle(held);
  EXPECT_EQ(test::ReadFileBytes(path), old_bytes);
  EXPECT_EQ(dir_.Entries(), entries) << "a temporary was left behind";

  book.BinToFile(wide.c_str());
  EXPECT_EQ(test::ReadFileBytes(path), sample.image);
}

// The DLL's entry point reports success for loading and unloading.
TEST(WindowsDllTest, LoadsAndUnloads) {
  const HMODULE dll = ::LoadLibraryW(L"mybook.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_TRUE(::FreeLibrary(dll));
}

}  // namespace
}  // namespace mybook
