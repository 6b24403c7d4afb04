// EncryptImage: one pass of the book cipher over the whole image.
#include "crypto/encrypt_image.h"

#include <climits>

#include "crypto/book_cipher.h"
#include "crypto/cipher_provider.h"
#include "crypto/openssl_errors.h"

namespace mybook {

std::vector<unsigned char> EncryptImage(const std::vector<unsigned char>& image,
                                        const unsigned char* password) {
  BookCiphers();  // before the mark, as DecryptImage makes it
  OpenSslErrorScope errors;
  if (image.size() > static_cast<std::size_t>(INT_MAX - kDesBlockSize)) return {};
  const CipherContext ctx = NewCipherContext();
  std::vector<unsigned char> file(image.size() + kDesBlockSize);
  int body = 0;
  int tail = 0;
  if (!ctx || !StartBookCipher(ctx.get(), password, 1) ||
      !EVP_EncryptUpdate(ctx.get(), file.data(), &body, image.data(),
                         static_cast<int>(image.size())) ||
      !EVP_EncryptFinal_ex(ctx.get(), file.data() + body, &tail)) {
    return {};
  }
  file.resize(static_cast<std::size_t>(body) + static_cast<std::size_t>(tail));
  return file;
}

}  // namespace mybook
