// The book core: opening from bytes, a path and a descriptor, with the one
// explanation of a book that does not open; saving by the one rule, plain
// or encrypted as opened; checking with structured problems. A refused call
// leaves the document as it was.
#include "document/document.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::P;

const char kPassword[] = "secret";

Bytes Encrypted(const Bytes& image, const char* password = kPassword) {
  return EncryptImage(image, reinterpret_cast<const unsigned char*>(password));
}

Status OpenBytes(const Bytes& file, const char* password, Document* doc) {
  return OpenBookBytes(file.data(), file.size(), password,
                       password ? std::strlen(password) : 0, doc);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// An encrypted book whose file begins with '{': one in 256 passwords makes
// one.
Bytes EncryptedStartingWithBrace(const Bytes& image, std::string* password) {
  for (int i = 0; i < 100000; ++i) {
    *password = "pw" + std::to_string(i);
    Bytes file = Encrypted(image, password->c_str());
    if (file[0] == '{') return file;
  }
  ADD_FAILURE() << "no password gave a brace";
  return {};
}

TEST(DocumentOpenTest, OpensPlainAndEncryptedBytes) {
  const test::SampleBook sample = test::VariedBook();
  Document plain;
  ASSERT_TRUE(OpenBytes(sample.image, nullptr, &plain).ok());
  EXPECT_TRUE(plain.tree() == sample.tree);
  EXPECT_EQ(plain.image(), sample.image);
  EXPECT_FALSE(plain.encrypted());

  Document decrypted;
  ASSERT_TRUE(OpenBytes(Encrypted(sample.image), kPassword, &decrypted).ok());
  EXPECT_TRUE(decrypted.tree() == sample.tree);
  EXPECT_EQ(decrypted.image(), sample.image);
  EXPECT_TRUE(decrypted.encrypted());
}

// Each bad file, opened over a document that holds a book: the reason, and
// the document left as it was.
TEST(DocumentOpenTest, RefusalsSayWhyAndChangeNothing) {
  const test::SampleBook sample = test::VariedBook();
  Bytes cut(sample.image.begin(), sample.image.begin() + 800);
  Bytes damaged = sample.image;
  StoreLE32(damaged.data() + kLessonCountAt + 4 + kKeySentenceCountAt, 0x7FFFFFF0u);
  damaged.resize(damaged.size() - damaged.size() % 8 + 4);  // not the cipher's size
  const std::string json_text = "{\"BookId\": 1, \"Lessons\": []}";
  const Bytes json(json_text.begin(), json_text.end());
  const Bytes broken_json(json.begin(), json.begin() + 16);  // 16 bytes: the cipher's size
  std::string brace_password;
  const Bytes brace = EncryptedStartingWithBrace(sample.image, &brace_password);
  const Bytes encrypted = Encrypted(sample.image);

  struct Case {
    const char* name;
    Bytes file;
    const char* password;
    StatusCode code;
    const char* message;  // the message begins so
    bool json, may_be_encrypted, cut_short;
  };
  const Case cases[] = {
      {"empty", {}, nullptr, StatusCode::kDamaged, "the file is empty", false, false, true},
      {"empty, with a password", {}, kPassword, StatusCode::kPassword, "the file is empty",
       false, false, true},
      {"cut", cut, nullptr, StatusCode::kDamaged, "the book is cut short: the file ends at byte 800",
       false, true, true},
      {"damaged", damaged, nullptr, StatusCode::kDamaged, "not a book: lesson 1: 2147483632 key",
       false, false, false},
      {"JSON", json, nullptr, StatusCode::kDamaged, "looks like JSON", true, false, true},
      {"JSON cut at the cipher's size", broken_json, nullptr, StatusCode::kDamaged,
       "the book is cut short", false, true, true},
      {"encrypted, no password", encrypted, nullptr, StatusCode::kDamaged, "not a book", false,
       true, false},
      {"encrypted, first byte a brace", brace, nullptr, StatusCode::kDamaged, "", false, true,
       false},
      {"wrong password", encrypted, "wrong", StatusCode::kPassword,
       "wrong password, or a damaged encrypted book", false, false, false},
      {"short of a cipher block", Bytes(5, 1), kPassword, StatusCode::kPassword,
       "wrong password, or a damaged encrypted book", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    ASSERT_TRUE(OpenBytes(sample.image, nullptr, &doc).ok());
    const Status status = OpenBytes(c.file, c.password, &doc);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message().rfind(c.message, 0), 0u) << status.message();
    EXPECT_EQ(status.has_fault() && status.fault().looks_like_json, c.json);
    EXPECT_EQ(status.has_fault() && status.fault().may_be_encrypted, c.may_be_encrypted);
    EXPECT_EQ(status.has_fault() && status.fault().cut_short, c.cut_short);
    EXPECT_EQ(status.message().find("may be encrypted") != std::string::npos,
              c.may_be_encrypted);
    EXPECT_TRUE(doc.tree() == sample.tree);
    EXPECT_EQ(doc.image(), sample.image);
  }
}

TEST(DocumentOpenTest, TheFaultNamesItsPlaceAndOffset) {
  const test::SampleBook sample = test::VariedBook();
  const Bytes cut(sample.image.begin(), sample.image.begin() + 300);
  Document doc;
  const Status status = OpenBytes(cut, nullptr, &doc);
  ASSERT_TRUE(status.has_fault());
  EXPECT_EQ(status.fault().place, "Lessons[0].LessonEn");
  EXPECT_EQ(status.fault().offset, kBookHeaderSize + 4);
  EXPECT_EQ(status.fault().needed, kTitleBytes);
}

TEST(DocumentOpenTest, APasswordWithAZeroByteIsRefused) {
  const test::SampleBook sample = test::VariedBook();
  const Bytes file = Encrypted(sample.image);
  Document doc;
  EXPECT_EQ(OpenBookBytes(file.data(), file.size(), "se\0cret", 7, &doc).code(),
            StatusCode::kInvalid);
}

TEST(DocumentFileTest, FilesThatCannotBeReadSayWhy) {
  test::ScratchDir dir;
  const test::SampleBook sample = test::VariedBook();
  WriteFile(dir.File("book.dat"), sample.image);
  ::mkdir(dir.File("folder").c_str(), 0755);
  // Past the largest book, without the disk it would take.
  const int big = ::open(dir.File("big.dat").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, off_t{kMaxBookFileSize} + 1), 0);
  ::close(big);

  struct Case {
    const char* name;
    std::string path;
    StatusCode code;
    int error;
  };
  const Case cases[] = {
      {"missing", dir.File("missing.dat"), StatusCode::kNotFound, ENOENT},
      {"directory", dir.File("folder"), StatusCode::kAccess, EISDIR},
      {"device", "/dev/zero", StatusCode::kIo, ENODEV},
      {"too large", dir.File("big.dat"), StatusCode::kTooLarge, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    ASSERT_TRUE(OpenBookFile(P(dir.Path16("book.dat")), nullptr, 0, &doc).ok());
    const Status status = OpenBookFile(P(test::Path16(c.path)), nullptr, 0, &doc);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.system_error(), c.error);
    EXPECT_FALSE(status.message().empty());
    EXPECT_TRUE(doc.tree() == sample.tree);
  }
}

TEST(DocumentFileTest, ReadsAPipeToItsEnd) {
  const test::SampleBook sample = test::UniformBook(30, 20);  // more than a pipe holds
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::size_t done = 0;
    while (done < sample.image.size()) {
      const ssize_t n = ::write(fds[1], sample.image.data() + done, sample.image.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  Document doc;
  const Status status = OpenBookDescriptor(fds[0], nullptr, 0, &doc);
  ::close(fds[0]);
  int exit_status = 0;
  ::waitpid(child, &exit_status, 0);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(doc.image(), sample.image);
}

TEST(DocumentSaveTest, SavesByteForByteAndEncryptsAsOpened) {
  test::ScratchDir dir;
  const test::SampleBook sample = test::VariedBook();
  Document plain;
  ASSERT_TRUE(OpenBytes(sample.image, nullptr, &plain).ok());
  ASSERT_TRUE(SaveBook(plain, P(dir.Path16("sub/plain.dat"))).ok());
  EXPECT_EQ(dir.Read("sub/plain.dat"), sample.image);

  Document encrypted;
  ASSERT_TRUE(OpenBytes(Encrypted(sample.image), kPassword, &encrypted).ok());
  ASSERT_TRUE(SaveBook(encrypted, P(dir.Path16("again.enc"))).ok());
  EXPECT_EQ(dir.Read("again.enc"), Encrypted(sample.image));

  SaveOptions as_plain;
  as_plain.cipher = SaveOptions::Cipher::kPlain;
  ASSERT_TRUE(SaveBook(encrypted, P(dir.Path16("plain-again.dat")), as_plain).ok());
  EXPECT_EQ(dir.Read("plain-again.dat"), sample.image);

  SaveOptions other;
  other.cipher = SaveOptions::Cipher::kEncrypted;
  other.password = "other";
  other.password_size = 5;
  ASSERT_TRUE(SaveBook(plain, P(dir.Path16("other.enc")), other).ok());
  EXPECT_EQ(dir.Read("other.enc"), Encrypted(sample.image, "other"));
}

TEST(DocumentSaveTest, AFailedSaveGivesTheSystemsError) {
  const test::SampleBook sample = test::VariedBook();
  Document doc;
  ASSERT_TRUE(OpenBytes(sample.image, nullptr, &doc).ok());
  test::ScratchDir dir;
  const Status directory = SaveBook(doc, P(test::Path16(dir.path())));
  EXPECT_NE(directory.code(), StatusCode::kOk);
  EXPECT_NE(directory.system_error(), 0);
  if (::access("/dev/full", W_OK) == 0) {
    const Status full = SaveBook(doc, P(u"/dev/full"));
    EXPECT_EQ(full.code(), StatusCode::kIo);
    EXPECT_EQ(full.system_error(), ENOSPC);
  }
}

TEST(DocumentCheckTest, ProblemsNameTheirPlaceOffsetAndKind) {
  test::SampleBook sample = test::VariedBook();
  Bytes image = sample.image;
  // The first key sentence's English past the end; its Chinese at the last
  // byte, where no NUL can follow.
  const std::uint32_t sentence = kBookHeaderSize + kKeySentenceCountAt + kCountSize;
  const std::uint32_t english = sentence + ImageOffsetOf<tagSentenceBinary>("English");
  const std::uint32_t chinese = sentence + ImageOffsetOf<tagSentenceBinary>("Chinese");
  const auto size = static_cast<std::uint32_t>(image.size());
  StoreLE32(image.data() + english, size + 10);
  image.back() = 'x';
  StoreLE32(image.data() + chinese, size - 1);
  Document doc;
  ASSERT_TRUE(OpenBytes(image, nullptr, &doc).ok());
  const std::vector<Problem> problems = CheckBook(doc);
  ASSERT_GE(problems.size(), 2u);
  EXPECT_EQ(problems[0].place, "Lessons[0].KeySentences[0].English");
  EXPECT_EQ(problems[0].offset, size + 10);
  EXPECT_EQ(problems[0].kind, Problem::Kind::kOffsetOutside);
  EXPECT_EQ(problems[1].place, "Lessons[0].KeySentences[0].Chinese");
  EXPECT_EQ(problems[1].kind, Problem::Kind::kNoTerminator);

  Document sound;
  ASSERT_TRUE(OpenBytes(sample.image, nullptr, &sound).ok());
  EXPECT_TRUE(CheckBook(sound).empty());
}

}  // namespace
}  // namespace mybook
