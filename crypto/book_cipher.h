// Keying a cipher context for a book file from its password. Shared by the
// decryption in the library and the encryption that tools and tests use, so
// that both derive the same key.
#ifndef MYBOOK_CRYPTO_BOOK_CIPHER_H_
#define MYBOOK_CRYPTO_BOOK_CIPHER_H_

#include <openssl/evp.h>

#include <memory>

namespace mybook {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// OpenSSL's cipher context is opaque and so lives on the heap; null when it
// could not be allocated.
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
inline CipherContext NewCipherContext() { return CipherContext(EVP_CIPHER_CTX_new()); }

// DES works on blocks of this many bytes; padding adds 1 to 8 of them.
constexpr int kDesBlockSize = 8;

// Sets `ctx` up to decrypt (`encrypt` 0) or encrypt (`encrypt` 1) with the
// book cipher, PKCS#5 padding on, and the key and IV that EVP_BytesToKey
// derives from the bytes of the NUL-terminated `password` (MD5, no salt,
// count 2): key = bytes 0-7 and IV = bytes 8-15 of MD5(MD5(password)).
// Returns false when OpenSSL offers no cipher for it. The key material lives
// only on this call's stack and is cleansed before it returns.
bool StartBookCipher(EVP_CIPHER_CTX* ctx, const unsigned char* password,
                     int encrypt);

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_BOOK_CIPHER_H_
