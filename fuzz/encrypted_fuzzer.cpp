// Fuzz target: encrypted book files through Load with a fixed password. The
// first input byte chooses what the rest is: with its low bit clear, the
// encrypted file itself; with it set, a plain book image that is encrypted
// first, so that mutations reach the parser behind the cipher. Whatever
// decrypts must load exactly as the same image loads from a plain file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "book/MyBook.h"
#include "crypto/encrypt_image.h"
#include "fuzz/fuzz_support.h"
#include "testing/record_equal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mybook::fuzz;
  const bool encrypt_first = size > 0 && (data[0] & 1) != 0;
  const std::vector<unsigned char> rest(data + (size > 0 ? 1 : 0), data + size);
  const std::vector<unsigned char> encrypted =
      encrypt_first ? mybook::EncryptImage(rest, kPassword) : rest;
  Check(!encrypt_first || !encrypted.empty(), "EncryptImage");

  MemoryFile file(encrypted.data(), encrypted.size());
  CMyBook book;
  const int result = book.Load(file.path(), 1, kPassword);
  MyBookULong len = 0;
  const unsigned char* image = book.GetBaseAddrForFriend(&len);
  if (encrypt_first) {
    Check(len == rest.size() && std::equal(rest.begin(), rest.end(), image),
          "the image is the plaintext");
  } else if (result) {
    Check(len < encrypted.size() && len + 8 >= encrypted.size(),
          "the image is the ciphertext less its padding");
  }

  // The held image, as a plain file, into a new object.
  const std::vector<unsigned char> plain =
      encrypt_first ? rest : std::vector<unsigned char>(image, image + len);
  MemoryFile plain_file(plain.data(), plain.size());
  CMyBook reference;
  if (!result) {
    Check(!encrypt_first || reference.Load(plain_file.path(), 0, nullptr) == 0,
          "an image refused behind the cipher is refused plain");
    Check(book.GetBook()->Lessons.empty(), "a refused load left lessons");
    return 0;
  }
  ReadAllStrings(book);
  Check(reference.Load(plain_file.path(), 0, nullptr) == 1,
        "an image loaded behind the cipher loads plain");
  Check(*book.GetBook() == *reference.GetBook(), "the same tree loads plain");
  return 0;
}
