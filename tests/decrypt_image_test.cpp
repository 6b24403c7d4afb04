// Encrypted books: known answers made outside this code and the worked
// example of docs/format.md, DecryptImage at the piece boundaries and on
// short or damaged input, Load of encrypted files, and the process's own
// OpenSSL state left as it was.
#include "crypto/decrypt_image.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "book/MyBook.h"
#include "crypto/book_cipher.h"
#include "crypto/cipher_provider.h"
#include "crypto/encrypt_image.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using test::P;
using test::Path16;
using test::ReadString;
using test::SampleBook;

const unsigned char* Pw(const char* password) {
  return reinterpret_cast<const unsigned char*>(password);
}

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<unsigned char> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> bytes(n);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(gen));
  return bytes;
}

// The bytes DecryptImage writes into a buffer of exactly the size the caller
// must provide, max(file size, 1), so that a write past it is caught under
// AddressSanitizer. Checks the bound and the 0 byte behind the plaintext.
std::vector<unsigned char> Decrypt(const std::vector<unsigned char>& file,
                                   const char* password) {
  std::vector<unsigned char> out(std::max<std::size_t>(file.size(), 1), 0xAA);
  const std::int32_t n = DecryptImage(out.data(), Pw(password), file.data(),
                                      static_cast<std::int32_t>(file.size()));
  EXPECT_GE(n, 0);
  if (n < 0) return {};
  if (!file.empty()) {
    EXPECT_LT(static_cast<std::size_t>(n), file.size());
  }
  if (static_cast<std::size_t>(n) >= out.size()) return {};
  EXPECT_EQ(out[n], 0) << "no 0 byte behind the plaintext";
  out.resize(n);
  return out;
}

#if OPENSSL_VERSION_NUMBER >= 0x30000000L
// An entry of the error queue as a host reads it.
struct QueuedError {
  unsigned long code;
  std::string file;
  int line;
  std::string function;
  std::string text;  // "" without ERR_TXT_STRING
  bool operator==(const QueuedError& o) const {
    return code == o.code && file == o.file && line == o.line &&
           function == o.function && text == o.text;
  }
};

void PrintTo(const QueuedError& e, std::ostream* os) {
  *os << "{" << e.code << " " << e.file << ":" << e.line << " " << e.function << " \""
      << e.text << "\"}";
}

std::vector<QueuedError> DrainQueue() {
  std::vector<QueuedError> queue;
  const char *file, *function, *text;
  int line, flags;
  while (unsigned long code = ERR_get_error_all(&file, &line, &function, &text, &flags)) {
    queue.push_back({code, file ? file : "", line, function ? function : "",
                     (flags & ERR_TXT_STRING) ? text : ""});
  }
  return queue;
}

// As many entries as the queue holds (its ring keeps ERR_NUM_ERRORS - 1),
// each with its own place and function; with a text, without one, and a
// system error.
void FillQueueAsAHost() {
  for (int i = 1; i < ERR_NUM_ERRORS; ++i) {
    ERR_new();
    ERR_set_debug("host.c", 100 + i, i % 2 ? "host_read" : "host_write");
    if (i == 3) {
      ERR_set_error(ERR_LIB_SYS, 2, nullptr);  // ENOENT, as a system error
    } else if (i % 4 == 0) {
      ERR_set_error(ERR_LIB_USER, i, nullptr);
    } else {
      ERR_set_error(ERR_LIB_USER, i, "host entry %d", i);
    }
  }
}
#endif

// Declared first so that, in a run of the whole program, it also sees the
// cipher suite made: a missing legacy module leaves no error either, and
// takes none of the host's, even from a full queue.
TEST(DecryptImageTest, LeavesTheErrorQueueAsItFoundIt) {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  {
    ERR_clear_error();
    FillQueueAsAHost();
    const std::vector<QueuedError> host = DrainQueue();
    ASSERT_EQ(host.size(), static_cast<std::size_t>(ERR_NUM_ERRORS - 1));
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("book.enc"), RandomBytes(64, 1));
    FillQueueAsAHost();
    CMyBook book;  // the first use of the cipher suite in this process
    EXPECT_EQ(book.Load(P(Path16(dir.File("book.enc"))), 1, Pw("pw")), 0);
    EXPECT_EQ(DrainQueue(), host);
    FillQueueAsAHost();
    EXPECT_EQ(book.Load(P(Path16(dir.File("book.enc"))), 1, Pw("pw")), 0);
    EXPECT_EQ(DrainQueue(), host);
  }
#endif
  ERR_clear_error();
  const std::vector<unsigned char> file = EncryptImage(Bytes("some image"), Pw("pw"));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A wrong password fails the padding check, which OpenSSL reports.
  EXPECT_EQ(Decrypt(file, "wrong").size(), 8u);
  EXPECT_EQ(ERR_peek_error(), 0u);

#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  // Errors the host has not read yet stay for it, all of them even when
  // they fill the queue, which drops its oldest entry for every new one.
  const int kHostErrors = 40;  // more than the queue holds
  auto raise_host_errors = [] {
    for (int reason = 1; reason <= kHostErrors; ++reason) ERR_raise(ERR_LIB_USER, reason);
  };
  auto drain = [] {
    std::vector<unsigned long> queue;
    while (unsigned long e = ERR_get_error()) queue.push_back(e);
    return queue;
  };
  raise_host_errors();
  const std::vector<unsigned long> untouched = drain();
  ASSERT_GT(untouched.size(), 1u);
  for (const char* password : {"wrong", "pw"}) {
    SCOPED_TRACE(password);
    raise_host_errors();
    Decrypt(file, password);
    EXPECT_EQ(drain(), untouched);
  }
#endif
}

// DES-CBC of `plain`, a whole number of blocks, with no padding added: a
// file whose last block ends in whatever `plain` ends in.
std::vector<unsigned char> EncryptBlocks(const std::vector<unsigned char>& plain,
                                         const char* password) {
  const CipherContext ctx = NewCipherContext();
  std::vector<unsigned char> file(plain.size());
  int written = 0;
  EXPECT_TRUE(ctx && StartBookCipher(ctx.get(), Pw(password), 1) &&
              EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
              EVP_EncryptUpdate(ctx.get(), file.data(), &written, plain.data(),
                                static_cast<int>(plain.size())) == 1);
  EXPECT_EQ(static_cast<std::size_t>(written), plain.size());
  return file;
}

// What the cipher itself makes of `file` with its padding check on: the
// plaintext of one call over the whole file, plus what the final check
// gives, nothing when it fails.
std::vector<unsigned char> DecryptWithTheCiphersCheck(
    const std::vector<unsigned char>& file, const char* password) {
  const CipherContext ctx = NewCipherContext();
  std::vector<unsigned char> plain(file.size() + kDesBlockSize);
  int body = 0;
  int tail = 0;
  EXPECT_TRUE(ctx && StartBookCipher(ctx.get(), Pw(password), 0));
  EVP_DecryptUpdate(ctx.get(), plain.data(), &body, file.data(),
                    static_cast<int>(file.size()));
  if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + body, &tail) != 1) tail = 0;
  ERR_clear_error();
  plain.resize(static_cast<std::size_t>(body + tail));
  return plain;
}

// The padding is checked here, not by the cipher; on every possible last
// block and every damaged file the result is the cipher's own.
TEST(DecryptImageTest, PaddingCheckMatchesTheCiphers) {
  std::vector<std::vector<unsigned char>> files;
  for (std::size_t blocks : {1, 2, 129}) {  // 129: past the first piece
    const std::vector<unsigned char> front =
        RandomBytes((blocks - 1) * kDesBlockSize, static_cast<unsigned>(blocks));
    for (int value = 0; value < 256; ++value) {
      const auto pad = static_cast<unsigned char>(value);
      std::vector<unsigned char> last(kDesBlockSize, pad);
      std::vector<std::vector<unsigned char>> lasts = {last};
      // One pad byte differing, at each place the pad would cover.
      for (int i = 1; i < kDesBlockSize; ++i) {
        std::vector<unsigned char> damaged = last;
        damaged[kDesBlockSize - 1 - i] ^= 0x01;
        lasts.push_back(damaged);
      }
      for (const auto& block : lasts) {
        std::vector<unsigned char> plain = front;
        plain.insert(plain.end(), block.begin(), block.end());
        files.push_back(EncryptBlocks(plain, "pad"));
      }
    }
  }
  // Well-formed files, damaged in the last two blocks (CBC turns a bit of
  // the one before last into the same bit of the last plaintext), cut short,
  // or with bytes beyond the last block.
  const std::vector<unsigned char> good = EncryptImage(RandomBytes(1037, 7), Pw("pad"));
  for (std::size_t at = good.size() - 2 * kDesBlockSize; at < good.size(); ++at) {
    for (unsigned char flip : {0x01, 0x07, 0x80, 0xFF}) {
      std::vector<unsigned char> damaged = good;
      damaged[at] ^= flip;
      files.push_back(damaged);
    }
  }
  for (std::size_t cut : {1, 3, 7, 8, 9, 15, 16}) {
    files.emplace_back(good.begin(), good.end() - cut);
  }
  std::vector<unsigned char> with_tail = good;
  with_tail.insert(with_tail.end(), {8, 8, 8, 8, 8});
  files.push_back(with_tail);

  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + ", " +
                 std::to_string(files[i].size()) + " bytes");
    EXPECT_EQ(Decrypt(files[i], "pad"), DecryptWithTheCiphersCheck(files[i], "pad"));
  }
}

// Made with the openssl command-line tool, not with this code: the key and
// IV are MD5(MD5(password)) split 8/8.
TEST(DecryptImageTest, KnownAnswers) {
  struct Case {
    const char* password;
    std::string image;
    std::string file_hex;
  };
  const Case cases[] = {
      // key 9e769017c85f0649, IV 77fe6a658f207fa6
      {"secret", "hello world, this is a test",
       "aacf4bdf256205551035575fc7f7c1cae31f0b7cc3a32fde4cbed5aa0f248e08"},
      // key 59adb24ef3cdbe02, IV 97f05b395827453f: the empty image is one
      // block of padding alone, which decrypts to nothing.
      {"", "", "3a38dc9bb4c904e0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    const std::vector<unsigned char> file = FromHex(c.file_hex);
    EXPECT_EQ(EncryptImage(Bytes(c.image), Pw(c.password)), file);
    EXPECT_EQ(Decrypt(file, c.password), Bytes(c.image));
  }
}

// The lines "name : hex" of the worked example's block in docs/format.md.
std::map<std::string, std::vector<unsigned char>> FormatDocumentExample() {
  std::ifstream doc(MYBOOK_FORMAT_DOC);
  EXPECT_TRUE(doc) << "cannot read " << MYBOOK_FORMAT_DOC;
  std::map<std::string, std::vector<unsigned char>> lines;
  const std::regex line(R"(^(\S.*?\S)\s*: ([0-9a-f]+)$)");
  std::string text;
  bool in_section = false;
  bool in_block = false;
  while (std::getline(doc, text)) {
    if (text.rfind("#", 0) == 0) in_section = text == "### Worked example";
    if (!in_section) continue;
    if (text.rfind("```", 0) == 0) {
      if (in_block) break;  // the first block of the section alone
      in_block = true;
      continue;
    }
    std::smatch m;
    if (in_block && std::regex_match(text, m, line)) lines[m[1]] = FromHex(m[2]);
  }
  return lines;
}

std::vector<unsigned char> Md5(const std::vector<unsigned char>& data) {
  std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &n, EVP_md5(), nullptr), 1);
  digest.resize(n);
  return digest;
}

std::vector<unsigned char> Xor(const std::vector<unsigned char>& a,
                               const std::vector<unsigned char>& b) {
  std::vector<unsigned char> out(a.size());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) out[i] = a[i] ^ b[i];
  return out;
}

std::vector<unsigned char> Slice(const std::vector<unsigned char>& v, std::size_t from,
                                 std::size_t n) {
  return std::vector<unsigned char>(v.begin() + static_cast<std::ptrdiff_t>(from),
                                    v.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// The document's worked example, from its own hex: the derivation of key
// and IV, the first block through the library's encryption and the last,
// padded one through its decryption.
TEST(DecryptImageTest, FormatDocumentWorkedExample) {
  auto lines = FormatDocumentExample();
  for (const char* name :
       {"password", "MD5(password)", "D = MD5(MD5(password))", "key", "IV",
        "plaintext block 1", "block 1 XOR IV", "ciphertext block 1", "ciphertext block 28",
        "plaintext block 29", "block 29 XOR block 28", "ciphertext block 29"}) {
    ASSERT_EQ(lines.count(name), 1u) << "docs/format.md has no line \"" << name << "\"";
    if (std::string(name) != "password" && std::string(name) != "MD5(password)" &&
        std::string(name) != "D = MD5(MD5(password))") {
      ASSERT_EQ(lines[name].size(), 8u) << name;
    }
  }
  const std::vector<unsigned char>& password = lines["password"];
  const std::string password_text(password.begin(), password.end());

  EXPECT_EQ(Md5(password), lines["MD5(password)"]);
  const std::vector<unsigned char> d = Md5(Md5(password));
  EXPECT_EQ(d, lines["D = MD5(MD5(password))"]);
  EXPECT_EQ(Slice(d, 0, 8), lines["key"]);
  EXPECT_EQ(Slice(d, 8, 8), lines["IV"]);
  EXPECT_EQ(Xor(lines["plaintext block 1"], lines["IV"]), lines["block 1 XOR IV"]);
  EXPECT_EQ(Xor(lines["plaintext block 29"], lines["ciphertext block 28"]),
            lines["block 29 XOR block 28"]);

  // The first block depends on the key, the IV and itself alone.
  const std::vector<unsigned char> file =
      EncryptImage(lines["plaintext block 1"], Pw(password_text.c_str()));
  ASSERT_EQ(file.size(), 16u);
  EXPECT_EQ(Slice(file, 0, 8), lines["ciphertext block 1"]);

  // The last two blocks: the first decrypts to noise (its chaining block is
  // not there), the last to the lesson count once the pad of four is gone.
  std::vector<unsigned char> tail = lines["ciphertext block 28"];
  tail.insert(tail.end(), lines["ciphertext block 29"].begin(),
              lines["ciphertext block 29"].end());
  const std::vector<unsigned char> plain = Decrypt(tail, password_text.c_str());
  ASSERT_EQ(plain.size(), 12u);
  EXPECT_EQ(Slice(plain, 8, 4), Slice(lines["plaintext block 29"], 0, 4));
}

// The input goes to the cipher in 1024-byte pieces; whatever the cut, the
// plaintext is that of the whole.
TEST(DecryptImageTest, PiecesAroundTheBoundary) {
  struct Case {
    std::size_t image_size;
    std::size_t file_size;
  };
  const Case cases[] = {
      {1, 8},       {7, 8},       {8, 16},  // a full block of padding
      {1016, 1024}, {1023, 1024},           // one whole piece
      {1024, 1032}, {1031, 1032},           // 1024 + 8
      {2040, 2048}, {2047, 2048},           // a full last piece
      {2999, 3000}, {3001, 3008},           // 1024 + 1024 + 952 or 960
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image_size);
    const std::vector<unsigned char> image =
        RandomBytes(c.image_size, static_cast<unsigned>(c.image_size));
    const std::vector<unsigned char> file = EncryptImage(image, Pw("boundary"));
    ASSERT_EQ(file.size(), c.file_size);
    EXPECT_EQ(Decrypt(file, "boundary"), image);
  }
}

// Whatever fails the padding check loses its last block; trailing bytes of
// an incomplete block are never decrypted.
TEST(DecryptImageTest, ShortAndDamagedInput) {
  const std::vector<unsigned char> seven = EncryptImage(Bytes("ABCDEFG"), Pw("k"));
  // An image ending in a 0 byte: as a last block it is an invalid pad.
  const std::vector<unsigned char> sixteen =
      Bytes(std::string("0123456789abcde") + '\0');
  std::vector<unsigned char> unpadded = EncryptImage(sixteen, Pw("k"));
  unpadded.resize(16);
  std::vector<unsigned char> with_tail = seven;
  with_tail.insert(with_tail.end(), {1, 2, 3});

  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    std::vector<unsigned char> plain;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"7 bytes", std::vector<unsigned char>(seven.begin(), seven.begin() + 7), {}},
      {"padding alone", EncryptImage({}, Pw("k")), {}},
      {"one block, invalid pad",
       std::vector<unsigned char>(unpadded.begin(), unpadded.begin() + 8), {}},
      {"two blocks, invalid pad", unpadded,
       std::vector<unsigned char>(sixteen.begin(), sixteen.begin() + 8)},
      // The block is decrypted but, not being last, keeps its pad byte.
      {"8 + 3 bytes", with_tail, Bytes("ABCDEFG\x01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decrypt(c.file, "k"), c.plain);
  }
}

TEST(DecryptImageTest, WrongPasswordGivesMeaninglessBytes) {
  const std::vector<unsigned char> image = RandomBytes(100, 1);
  const std::vector<unsigned char> file = EncryptImage(image, Pw("secret"));
  for (const char* wrong : {"Secret", "secre", "secret ", ""}) {
    SCOPED_TRACE(wrong);
    const std::vector<unsigned char> plain = Decrypt(file, wrong);
    EXPECT_GE(plain.size(), file.size() - 8);
    EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + 8, image.begin()));
  }
}

TEST(DecryptImageTest, UsesTheExpectedCipher) {
  // The fallback run sets this; elsewhere the legacy provider is at hand.
  const char* expected = std::getenv("MYBOOK_EXPECTED_CIPHER");
  const std::string name = expected ? expected : "DES-CBC";
  const BookCipherSuite& suite = BookCiphers();
  ASSERT_NE(suite.cipher, nullptr);
  ASSERT_NE(suite.md5, nullptr);
  EXPECT_EQ(EVP_CIPHER_name(suite.cipher), name);
  EXPECT_EQ(suite.repeat_key, name == "DES-EDE3-CBC");
}

// Run alone (as ctest does), this is the first use of the cipher suite.
TEST(DecryptImageTest, ConcurrentFirstUse) {
  const std::vector<unsigned char> file =
      FromHex("aacf4bdf256205551035575fc7f7c1cae31f0b7cc3a32fde4cbed5aa0f248e08");
  std::vector<std::vector<unsigned char>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&file, &result] {
      result.resize(file.size());
      result.resize(static_cast<std::size_t>(DecryptImage(
          result.data(), Pw("secret"), file.data(), static_cast<std::int32_t>(file.size()))));
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& result : results) {
    EXPECT_EQ(result, Bytes("hello world, this is a test"));
  }
}

class EncryptedLoadTest : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    test::WriteFileBytes(dir_.File(name), bytes);
    return Path16(dir_.File(name));
  }

  test::ScratchDir dir_;
};

// An encrypted book opens with its password into the tree and strings of its
// plain image, and the image held is the decrypted one.
TEST_F(EncryptedLoadTest, OpensLikeItsPlainImage) {
  struct Case {
    const char* name;
    SampleBook sample;
    const char* password;
  };
  const std::string long_password(200, 'p');
  const Case cases[] = {
      {"varied", test::VariedBook(), "secret"},
      {"many pieces, empty password", test::UniformBook(12, 3), ""},
      {"worked example, UTF-8 password", test::WorkedExampleBook(), "\xE5\xAF\x86\xE7\xA0\x81"},
      {"header only, long password", test::EmptyBook(), long_password.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleBook& sample = c.sample;
    const std::vector<unsigned char> file = EncryptImage(sample.image, Pw(c.password));
    CMyBook plain;
    ASSERT_EQ(plain.Load(P(Write("plain", sample.image)), 0, nullptr), 1);
    CMyBook book;
    ASSERT_EQ(book.Load(P(Write("encrypted", file)), 1, Pw(c.password)), 1);

    EXPECT_TRUE(*book.GetBook() == sample.tree);
    EXPECT_TRUE(*book.GetBook() == *plain.GetBook());
    for (const auto& [offset, text] : sample.strings) {
      EXPECT_EQ(ReadString(book.GetString(offset)), text) << "offset " << offset;
    }
    MyBookULong length = 0;
    const unsigned char* data = book.GetBaseAddrForFriend(&length);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(length, sample.image.size());
    EXPECT_EQ(std::vector<unsigned char>(data, data + length), sample.image);
    EXPECT_EQ(data[length], 0);
  }
}

// Each of these ends in 0, with nothing added to the tree.
TEST_F(EncryptedLoadTest, WrongPasswordsAndDamagedFilesFail) {
  const SampleBook sample = test::VariedBook();
  const std::vector<unsigned char> file = EncryptImage(sample.image, Pw("secret"));
  ASSERT_GT(sample.region_size, 300u);
  std::vector<unsigned char> cut_in_records = file;
  cut_in_records.resize(200);
  // In CBC a bit flipped in one block flips the same bit of the next block's
  // plaintext: here the top bit of the lesson count at bytes 224-227.
  std::vector<unsigned char> huge_count = file;
  huge_count[216 + 3] ^= 0x80;

  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    const char* password;
  };
  const Case cases[] = {
      {"wrong password", file, "Secret"},
      {"wrong password, a prefix", file, "secre"},
      {"wrong password, empty", file, ""},
      {"7 bytes", std::vector<unsigned char>(file.begin(), file.begin() + 7), "secret"},
      {"encrypted empty image", EncryptImage({}, Pw("secret")), "secret"},
      {"cut inside the records", cut_in_records, "secret"},
      {"lesson count damaged", huge_count, "secret"},
      {"a plain file", sample.image, "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyBook book;
    EXPECT_EQ(book.Load(P(Write("damaged", c.file)), 1, Pw(c.password)), 0);
    EXPECT_TRUE(*book.GetBook() == tagBookInfo());
  }
}

#if OPENSSL_VERSION_NUMBER >= 0x30000000L
// The legacy provider goes into the library's own context only: the default
// context, which the host may use, still offers no single DES.
TEST_F(EncryptedLoadTest, LeavesTheDefaultContextAlone) {
  auto des_in_default_context = [] {
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    EVP_CIPHER_free(des);
    ERR_clear_error();
    return des != nullptr;
  };
  if (des_in_default_context()) {
    GTEST_SKIP() << "this system's OpenSSL configuration loads the legacy provider";
  }
  const SampleBook sample = test::WorkedExampleBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("b", EncryptImage(sample.image, Pw("pw")))), 1, Pw("pw")), 1);
  EXPECT_FALSE(des_in_default_context());
}
#endif

}  // namespace
}  // namespace mybook
