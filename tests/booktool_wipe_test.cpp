// booktool leaves no secret in memory that it gives back: neither the text
// of a decrypted book that `check -e` reads, nor the contents of a password
// file. The test allocator looks into every block released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Utf16Le(const std::u16string& text) {
  Bytes bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

TEST(BookToolWipeTest, CheckLeavesNoSecretInReleasedMemory) {
  test::ScratchDir dir;
  // Longer than any string's own room, so that copies of it are
  // allocated; longer than one block of the password file's read.
  const std::string password(700, 'q');
  // The test's own copies of the secrets stay alive to its end: freed, they
  // would be memory that the tool's blocks may be given with them inside.
  const Bytes password_bytes(password.begin(), password.end());
  const test::SampleBook sample = test::VariedBook();
  const std::string password_file = dir.File("password");
  test::WriteFileBytes(password_file, password_bytes);
  const std::string book = dir.File("book.enc");
  const Bytes cipher =
      EncryptImage(sample.image, reinterpret_cast<const unsigned char*>(password.c_str()));
  test::WriteFileBytes(book, cipher);
  const struct {
    const char* name;
    Bytes bytes;
  } needles[] = {
      {"a sentence", Utf16Le(u"I get up at six.")},
      {"the password", Bytes(password.begin(), password.begin() + 64)},
  };
  for (const auto& needle : needles) {
    SCOPED_TRACE(needle.name);
    test::WatchReleasesFor(needle.bytes.data(), needle.bytes.size());
    const test::ToolRun run =
        test::Tool({"check", "-e", "--password-file", password_file, book});
    EXPECT_EQ(test::StopWatchingReleases(), 0);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

}  // namespace
}  // namespace mybook
