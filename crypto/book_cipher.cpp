// Key and IV derivation for book files, the same whichever cipher of the
// suite then runs.
#include "crypto/book_cipher.h"

#include <openssl/crypto.h>

#include <climits>
#include <cstring>

#include "crypto/cipher_provider.h"

namespace mybook {

namespace {

constexpr int kDesKeySize = 8;

}  // namespace

bool StartBookCipher(EVP_CIPHER_CTX* ctx, const unsigned char* password,
                     int encrypt) {
  const BookCipherSuite& suite = BookCiphers();
  if (!suite.cipher || !suite.md5) return false;
  const std::size_t length = std::strlen(reinterpret_cast<const char*>(password));
  if (length > static_cast<std::size_t>(INT_MAX)) return false;

  unsigned char key[EVP_MAX_KEY_LENGTH] = {};
  unsigned char iv[EVP_MAX_IV_LENGTH] = {};
  // EVP_BytesToKey takes only the key and IV lengths from its cipher. The
  // built-in DES-CBC descriptor states them (8 and 8) without any provider,
  // so the triple-DES fallback derives the very key and IV of single DES;
  // the fetched cipher does the work.
  bool ok = EVP_BytesToKey(EVP_des_cbc(), suite.md5, nullptr, password,
                           static_cast<int>(length), 2, key, iv) == kDesKeySize;
  if (ok && suite.repeat_key) {
    std::memcpy(key + kDesKeySize, key, kDesKeySize);
    std::memcpy(key + 2 * kDesKeySize, key, kDesKeySize);
  }
  ok = ok && EVP_CipherInit_ex(ctx, suite.cipher, nullptr, key, iv, encrypt) == 1;
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  return ok;
}

}  // namespace mybook
