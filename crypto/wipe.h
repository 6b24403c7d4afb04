// Clearing memory that may have held plaintext (a decrypted book, its
// titles, a report, a password), with a write the compiler may not drop as
// dead. Header-only and free of OpenSSL, so that every module that releases
// such memory can use it.
#ifndef MYBOOK_CRYPTO_WIPE_H_
#define MYBOOK_CRYPTO_WIPE_H_

#include <cstddef>
#include <cstring>

namespace mybook {

// Sets the `n` bytes at `p` to 0; nothing when `p` is null. The memset is
// called through a volatile pointer, which the compiler cannot see through,
// as OPENSSL_cleanse does; it runs at memset's speed.
inline void Wipe(void* p, std::size_t n) {
  static void* (*const volatile set)(void*, int, std::size_t) = std::memset;
  if (p) set(p, 0, n);
}

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_WIPE_H_
