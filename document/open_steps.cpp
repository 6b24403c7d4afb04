// The steps of an open that need nothing of the tools' book work: the
// decryption and the parse with a status, shared by CMyBook and Document.
#include "document/open_steps.h"

#include <string>

#include "crypto/decrypt_image.h"
#include "image/book_parser.h"
#include "image/image_layout.h"

namespace mybook {

Status BookTooLarge() {
  return Status(StatusCode::kTooLarge, "the file is longer than a book can be (" +
                                           std::to_string(kMaxBookFileSize) + " bytes)");
}

Status DecryptBookFile(const unsigned char* file, std::uint32_t size,
                       const unsigned char* password, unsigned char* image,
                       std::uint32_t* image_len) {
  const std::int32_t plain =
      DecryptImage(image, password, file, static_cast<std::int32_t>(size));
  *image_len = plain > 0 ? static_cast<std::uint32_t>(plain) : 0;
  if (*image_len == 0) return Status(StatusCode::kPassword, "nothing decrypts");
  return Status();
}

Status ParseBookTree(const unsigned char* image, std::uint32_t length, tagBookInfo* tree) {
  if (ParseBookImage(image, length, tree)) return Status();
  return Status(StatusCode::kDamaged, "not a book");
}

}  // namespace mybook
