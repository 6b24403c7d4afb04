// Encryption of a book image into an encrypted book file, for the tools that
// make books and for tests. Not part of the library.
#ifndef MYBOOK_CRYPTO_ENCRYPT_IMAGE_H_
#define MYBOOK_CRYPTO_ENCRYPT_IMAGE_H_

#include <vector>

namespace mybook {

// The encrypted book file holding `image` for the NUL-terminated `password`:
// DES-CBC of the image with PKCS#5 padding, keyed as DecryptImage expects.
// Its length is the image's rounded up to the next multiple of 8, at least 8;
// an empty result means that OpenSSL offered no cipher.
std::vector<unsigned char> EncryptImage(const std::vector<unsigned char>& image,
                                        const unsigned char* password);

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_ENCRYPT_IMAGE_H_
