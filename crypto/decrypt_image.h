// Decryption of an encrypted book file into its book image. Internal to the
// library.
#ifndef MYBOOK_CRYPTO_DECRYPT_IMAGE_H_
#define MYBOOK_CRYPTO_DECRYPT_IMAGE_H_

#include <cstdint>

namespace mybook {

// Decrypts the `in_len` bytes at `in` with the NUL-terminated `password`
// into `out`, writes one 0 byte behind the plaintext and returns the
// plaintext's length, or 0 when nothing could be decrypted. `out` must hold
// at least max(in_len, 1) bytes; the result is below in_len for any in_len
// of 1 or more, so nothing is written beyond that.
std::int32_t DecryptImage(unsigned char* out, const unsigned char* password,
                          const unsigned char* in, std::int32_t in_len);

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_DECRYPT_IMAGE_H_
