// Clearing memory that may have held a decrypted book, with a write the
// compiler may not drop as dead.
#ifndef MYBOOK_CRYPTO_WIPE_H_
#define MYBOOK_CRYPTO_WIPE_H_

#include <openssl/crypto.h>

#include <cstddef>

namespace mybook {

// Sets the `n` bytes at `p` to 0; nothing when `p` is null.
inline void Wipe(unsigned char* p, std::size_t n) {
  if (p) OPENSSL_cleanse(p, n);
}

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_WIPE_H_
