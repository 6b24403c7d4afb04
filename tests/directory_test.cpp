// Directory creation for output paths: the prefixes the walk yields, and
// the directories that CMyBook::MyCreateDirectoryWithFileName leaves.
#include "image/directory_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

std::vector<std::u16string> Prefixes(const MyBookChar* path) {
  std::vector<std::u16string> calls;
  ForEachDirectoryOfPath(path, [&](const MyBookChar* name) {
    calls.push_back(test::ReadString(name));
  });
  return calls;
}

TEST(DirectoryWalkTest, OnePrefixPerSeparatorOutermostFirst) {
  struct Case {
    std::u16string path;
    std::vector<std::u16string> calls;
  };
  const Case cases[] = {
      {u"a/b/c/book.dat", {u"a", u"a/b", u"a/b/c"}},
      {u"out\\sub/book.dat", {u"out", u"out\\sub"}},
      {u"/abs/book.dat", {u"", u"/abs"}},
      {u"C:\\books\\b.dat", {u"C:", u"C:\\books"}},
      {u"a//b.dat", {u"a", u"a/"}},
      {u"dir/sub/", {u"dir", u"dir/sub"}},
      {u"book.dat", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Prefixes(test::P(c.path)), c.calls) << std::string(c.path.begin(), c.path.end());
  }
  EXPECT_TRUE(Prefixes(nullptr).empty());
}

// The copy holds 260 units with the terminator. A longer path creates
// nothing, and not one unit behind the copy's length is read: the path
// below is an allocation of exactly 260 units without a terminator.
TEST(DirectoryWalkTest, PathsTooLongForTheCopyCreateNothing) {
  std::u16string longest(kDirectoryPathUnits - 1, u'x');
  longest[1] = u'/';
  EXPECT_EQ(Prefixes(test::P(longest)), std::vector<std::u16string>({u"x"}));

  std::vector<MyBookChar> unterminated(kDirectoryPathUnits, u'x');
  unterminated[1] = u'/';
  EXPECT_TRUE(Prefixes(unterminated.data()).empty());
}

TEST(DirectoryCreationTest, CreatesEveryDirectoryButNotTheFile) {
  test::ScratchDir dir;
  CMyBook::MyCreateDirectoryWithFileName(test::P(test::Path16(dir.File("a/b/c/book.dat"))));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/c")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("a/b/c/book.dat")));
  // Existing directories and a doubled separator are no trouble.
  CMyBook::MyCreateDirectoryWithFileName(test::P(test::Path16(dir.File("a//b/d/"))));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/d")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("a/b/d")));
  CMyBook::MyCreateDirectoryWithFileName(nullptr);
}

}  // namespace
}  // namespace mybook
