// The steps of an open, for a caller that holds the bytes in buffers of its
// own (CMyBook, with its m_pFileBuf and m_pData): decrypt, parse, and the
// one explanation of a book that does not open, which every front end
// shows. The Document opens (document.h) are these steps over a vector.
#ifndef MYBOOK_DOCUMENT_OPEN_STEPS_H_
#define MYBOOK_DOCUMENT_OPEN_STEPS_H_

#include <cstdint>

#include "book/records.h"
#include "document/status.h"

namespace mybook {

// Decrypts the `size` bytes of the encrypted file `file` with the
// NUL-terminated `password` into `image` (room for max(size, 1) bytes; a 0
// is written behind the plaintext) and sets `*image_len`. kPassword, with
// `*image_len` 0, when nothing decrypts (an empty file, one shorter than a
// cipher block, a last block that does not end in a pad).
Status DecryptBookFile(const unsigned char* file, std::uint32_t size,
                       const unsigned char* password, unsigned char* image,
                       std::uint32_t* image_len);

// Parses the image into `tree` as the library's parser does (the header
// overwritten, the lessons appended). A refused image is kDamaged, `tree`
// as it was, and no reason is worked out: ExplainRefusedBook gives it.
Status ParseBookTree(const unsigned char* image, std::uint32_t length, tagBookInfo* tree);

// Why the `size`-byte file `file` does not open: as a plain book
// (`decrypted` false; `image` is then the file itself) or decrypted into
// the `image_len`-byte `image`. Empty; cut short or damaged, with the
// fault's place and offset; JSON rather than a book; possibly encrypted
// (a plain read that fails both as a book and as JSON, of a size the
// cipher makes); a wrong password. Only called for a file that failed.
Status ExplainRefusedBook(const unsigned char* file, std::uint64_t size,
                          const unsigned char* image, std::uint32_t image_len,
                          bool decrypted);

// The message of a book past the largest size (2 GiB - 1 bytes).
Status BookTooLarge();

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_OPEN_STEPS_H_
