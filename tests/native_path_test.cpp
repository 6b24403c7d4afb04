// UTF-16 paths to UTF-8 file names.
#include "platform/native_path_posix.h"

#include <gtest/gtest.h>

namespace mybook {
namespace {

// Backslashes become slashes and valid surrogate pairs are joined: D83D DE00 is U+1F600, four
// bytes in UTF-8. An unpaired surrogate fails, even at the end.
TEST(NativePathTest, Converts) {
  struct Case {
    std::u16string in;
    bool ok;
    std::string out;
  };
  const Case cases[] = {
      {u"", true, ""},
      {u"a/b\\c.dat", true, "a/b/c.dat"},
      {u"\\\\server\\share\\", true, "//server/share/"},
      {u"课本/第一册.dat", true, "课本/第一册.dat"},
      {u"\U0001F600.dat", true, "\xF0\x9F\x98\x80.dat"},
      {u"bad\xD800.dat", false, ""},
      {u"bad\xDC00", false, ""},
      {u"\xD83D", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(ToNativePath(c.in.c_str(), &out), c.ok);
    // After a failure only the return value counts; `out` is left unchecked.
    if (c.ok) {
      EXPECT_EQ(out, c.out);
    }
  }
  std::string out;
  EXPECT_FALSE(ToNativePath(nullptr, &out));
}

}  // namespace
}  // namespace mybook
