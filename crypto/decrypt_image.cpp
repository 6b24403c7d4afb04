// Placeholder until the cipher lands: no encrypted file decrypts.
#include "crypto/decrypt_image.h"

namespace mybook {

std::int32_t DecryptImage(unsigned char* out, const unsigned char*,
                          const unsigned char*, std::int32_t) {
  out[0] = 0;
  return 0;
}

}  // namespace mybook
