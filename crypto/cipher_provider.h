// The cipher and digest of encrypted book files, taken once per process from
// a library context of our own, so that the host's own use of OpenSSL never
// sees a provider that this library loaded.
#ifndef MYBOOK_CRYPTO_CIPHER_PROVIDER_H_
#define MYBOOK_CRYPTO_CIPHER_PROVIDER_H_

#include <openssl/evp.h>

namespace mybook {

struct BookCipherSuite {
  // DES-CBC; where single DES cannot be had, DES-EDE3-CBC, which with the
  // 8-byte DES key repeated three times decrypts to the same plaintext.
  const EVP_CIPHER* cipher = nullptr;
  bool repeat_key = false;  // true when `cipher` is DES-EDE3-CBC
  const EVP_MD* md5 = nullptr;
};

// The process-wide suite: made on first use, safely from any thread, and
// never changed or released afterwards. A member is null when OpenSSL offers
// nothing for it; callers then fail.
const BookCipherSuite& BookCiphers();

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_CIPHER_PROVIDER_H_
