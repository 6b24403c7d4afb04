// DecryptImage: the whole file is one DES-CBC ciphertext, fed to the cipher
// in bounded pieces and written straight into the caller's buffer. The
// cipher runs with its padding off and the PKCS#5 padding is checked here:
// OpenSSL reports a failed check on its error queue, and a host whose queue
// is full would lose its oldest entry to it, mark or no mark.
#include "crypto/decrypt_image.h"

#include <openssl/crypto.h>

#include "crypto/book_cipher.h"
#include "crypto/cipher_provider.h"
#include "crypto/openssl_errors.h"

namespace mybook {

namespace {

constexpr std::int32_t kPieceSize = 1024;

// The length of the `total` bytes at `plain` without their padding, as the
// cipher's own check gives it: the pad bytes stripped when the last block
// ends in a well-formed pad (a value from 1 to 8, repeated that many times),
// the whole last block dropped otherwise. REQUIRES: total >= kDesBlockSize.
std::int32_t StripPadding(const unsigned char* plain, std::int32_t total) {
  const unsigned char pad = plain[total - 1];
  if (pad == 0 || pad > kDesBlockSize) return total - kDesBlockSize;
  for (int i = 1; i <= pad; ++i) {
    if (plain[total - i] != pad) return total - kDesBlockSize;
  }
  return total - pad;
}

}  // namespace

std::int32_t DecryptImage(unsigned char* out, const unsigned char* password,
                          const unsigned char* in, std::int32_t in_len) {
  // The suite is made (once) before the mark: making it takes the host's
  // entries aside, and their marks with them.
  BookCiphers();
  OpenSslErrorScope errors;  // a failed call is no error of the host's
  std::int32_t total = 0;
  // The one allocation: OpenSSL's cipher context is opaque.
  const CipherContext ctx = NewCipherContext();
  if (ctx && in_len >= 0 && StartBookCipher(ctx.get(), password, 0) &&
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1) {
    // Only whole blocks go in, so the cipher holds nothing back and never
    // needs finishing; trailing bytes of an incomplete block are ignored.
    const std::int32_t whole = in_len - in_len % kDesBlockSize;
    std::int32_t offset = 0;
    while (offset < whole) {
      const std::int32_t count = whole - offset > kPieceSize ? kPieceSize : whole - offset;
      int written = 0;
      if (EVP_DecryptUpdate(ctx.get(), out + total, &written, in + offset, count) != 1) {
        written = 0;
      }
      total += written;
      offset += count;
    }
    // The padding is checked only where the cipher would check it: on a
    // file of whole blocks, all of which decrypted.
    if (total > 0 && total == in_len) {
      const std::int32_t image = StripPadding(out, total);
      OPENSSL_cleanse(out + image, static_cast<std::size_t>(total - image));
      total = image;
    }
  }
  out[total] = 0;
  return total;
}

}  // namespace mybook
