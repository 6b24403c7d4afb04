// DecryptImage: the whole file is one DES-CBC ciphertext, fed to the cipher
// in bounded pieces and written straight into the caller's buffer.
#include "crypto/decrypt_image.h"

#include "crypto/book_cipher.h"
#include "crypto/openssl_errors.h"

namespace mybook {

namespace {

constexpr std::int32_t kPieceSize = 1024;

}  // namespace

std::int32_t DecryptImage(unsigned char* out, const unsigned char* password,
                          const unsigned char* in, std::int32_t in_len) {
  OpenSslErrorScope errors;
  std::int32_t total = 0;
  // The one allocation: OpenSSL's cipher context is opaque.
  const CipherContext ctx = NewCipherContext();
  if (ctx && in_len >= 0 && StartBookCipher(ctx.get(), password, 0)) {
    // Results go unexamined: a failed call reports no bytes, and a wrong
    // password or damaged last block shows only as a failed padding check,
    // which drops that block. With padding on, the cipher holds back the
    // last block, so the total stays below in_len and the 0 byte behind it
    // fits the buffer.
    auto feed = [&](std::int32_t offset, std::int32_t count) {
      int written = 0;
      EVP_DecryptUpdate(ctx.get(), out + total, &written, in + offset, count);
      total += written;
    };
    std::int32_t offset = 0;
    for (; in_len - offset > kPieceSize; offset += kPieceSize) {
      feed(offset, kPieceSize);
    }
    feed(offset, in_len - offset);
    int written = 0;
    EVP_DecryptFinal_ex(ctx.get(), out + total, &written);
    total += written;
  }
  out[total] = 0;
  return total;
}

}  // namespace mybook
