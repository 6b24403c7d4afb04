// The same bad files through the front ends: CMyBook (0 for each), the C
// interface (its status and the fault it keeps) and booktool (its exit
// status and line) all give the book core's reason, in the core's words.
// Python's module is held to the same table by tests/python/test_errors.py.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "crypto/encrypt_image.h"
#include "document/document.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "mybook.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;

// A failed ASSERT here returns from this helper only, so the calling test records the failure but
// still runs on. A short write counts as a failure too, because the returned count must equal the
// full size; for empty input both are 0.
void WriteFile(const std::string& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(FrontEndReasonsTest, EveryFrontEndGivesTheCoresReason) {
  test::ScratchDir dir;
  const Bytes image = test::VariedBook().image;
  // Needs an image of at least 800 bytes, or the end iterator would run past the vector.
  WriteFile(dir.File("cut.dat"), Bytes(image.begin(), image.begin() + 800));
  Bytes damaged = image;
  // Skips the 4-byte lesson count to reach the first lesson's record, then overwrites its key
  // sentence count. 0x7FFFFFF0 is 2147483632, still positive as a signed 32-bit number, yet far
  // more than the file could hold.
  StoreLE32(damaged.data() + kLessonCountAt + 4 + kKeySentenceCountAt, 0x7FFFFFF0u);
  damaged.push_back(0);  // no whole cipher blocks
  WriteFile(dir.File("damaged.dat"), damaged);
  WriteFile(dir.File("book.enc"), EncryptImage(image, reinterpret_cast<const unsigned char*>("pw")));
  WriteFile(dir.File("empty.dat"), {});
  ::mkdir(dir.File("folder").c_str(), 0755);
  // No newline follows the password, so the file holds exactly the bytes that encrypted book.enc.
  WriteFile(dir.File("pw"), {'p', 'w'});
  WriteFile(dir.File("wrong"), {'n', 'o'});

  // The password goes to the core, CMyBook and the C interface, while booktool gets the file. A
  // row must set both, with the same bytes, or neither; otherwise the front ends would be asked
  // different questions.
  struct Case {
    const char* file;
    const char* password_file;  // null: read as plain
    const char* password;
    mybook_status status;
  };
  const Case cases[] = {
      {"missing.dat", nullptr, nullptr, MYBOOK_E_NOT_FOUND},
      {"folder", nullptr, nullptr, MYBOOK_E_ACCESS},
      {"cut.dat", nullptr, nullptr, MYBOOK_E_DAMAGED},
      {"damaged.dat", nullptr, nullptr, MYBOOK_E_DAMAGED},
      {"empty.dat", nullptr, nullptr, MYBOOK_E_DAMAGED},
      {"book.enc", nullptr, nullptr, MYBOOK_E_DAMAGED},
      {"book.enc", "wrong", "no", MYBOOK_E_PASSWORD},
      {"empty.dat", "pw", "pw", MYBOOK_E_PASSWORD},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.file);
    SCOPED_TRACE(std::string(c.file) + (c.password ? " with a password" : ""));
    const std::u16string path16 = test::Path16(path);

    Document doc;
    // This result is the yardstick for the fault and the tool's message below. The casts compare
    // numbers, so both enums must give a reason the same value.
    const Status core = OpenBookFile(test::P(path16), c.password,
                                     c.password ? std::strlen(c.password) : 0, &doc);
    EXPECT_EQ(static_cast<int>(core.code()), static_cast<int>(c.status));

    CMyBook book;
    EXPECT_EQ(book.Load(test::P(path16), c.password ? 1 : 0,
                        reinterpret_cast<const unsigned char*>(c.password)),
              0);

    mybook_book* opened = nullptr;
    EXPECT_EQ(mybook_open(path.c_str(), c.password, &opened), c.status);
    EXPECT_EQ(opened, nullptr);
    // The failed open above yields no handle to ask for a fault, so the load is repeated on a
    // handle that exists beforehand and outlives the failure.
    mybook_book* loaded = nullptr;
    ASSERT_EQ(mybook_new(&loaded), MYBOOK_OK);
    EXPECT_EQ(mybook_load(loaded, path.c_str(), c.password), c.status);
    const char* place = nullptr;
    std::uint32_t offset = 0;
    const char* message = nullptr;
    if (core.has_fault()) {
      ASSERT_EQ(mybook_last_fault(loaded, &place, &offset, &message), MYBOOK_OK);
      EXPECT_EQ(place, core.fault().place);
      EXPECT_EQ(offset, core.fault().offset);
      EXPECT_EQ(message, core.fault().description);
    }
    mybook_close(loaded);

    std::vector<std::string> args = {"info", path};
    if (c.password_file) {
      args.insert(args.end(), {"-e", "--password-file", dir.File(c.password_file)});
    }
    const test::ToolRun run = test::Tool(args);
    EXPECT_EQ(run.status, 1);
    std::string line;
    // A reason that came from the system is worded "cannot open"; any other names just the path
    // and the reason, with the -e hint added only if the fault allows for encryption.
    if (core.system_error() != 0) {
      line = "booktool: cannot open " + path + ": " + core.message();
    } else {
      line = "booktool: " + path + ": " + core.message();
      if (core.has_fault() && core.fault().may_be_encrypted) line += ": give -e";
    }
    // Compares the whole error output, so an extra line or a missing newline fails as well.
    EXPECT_EQ(run.err, line + "\n");
  }
}

}  // namespace
}  // namespace mybook
