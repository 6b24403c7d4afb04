// Opening a book: the bytes of a path, a descriptor or the caller's memory,
// decrypted or taken as they are, parsed into a tree; and, for every front
// end, the one explanation of a book that does not open.
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "content/parse_fault_text.h"
#include "crypto/decrypt_image.h"
#include "crypto/wipe.h"
#include "document/document.h"
#include "document/document_access.h"
#include "document/open_steps.h"
#include "image/book_parser.h"
#include "image/image_layout.h"
#include "image/tree_wipe.h"
#include "platform/input_file.h"

namespace mybook {

namespace {

// The cipher's block: an encrypted file is a whole number of them.
constexpr std::uint64_t kCipherBlock = 8;

// Whether the bytes begin as a JSON document does: an object or an array,
// after white space and a byte order mark.
bool StartsLikeJson(const unsigned char* bytes, std::uint64_t n) {
  std::uint64_t i = 0;
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < n && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) {
    ++i;
  }
  return i < n && (bytes[i] == '{' || bytes[i] == '[');
}

// A file is taken for JSON when it begins as JSON and either is JSON or
// could not be an encrypted book: one of a size the cipher makes that is
// no JSON document is as likely ciphertext that starts with a brace.
bool TakenForJson(const unsigned char* bytes, std::uint64_t n) {
  if (!StartsLikeJson(bytes, n)) return false;
  if (n % kCipherBlock != 0) return true;
  std::uint64_t from = 0;
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) from = 3;
  return nlohmann::json::accept(bytes + from, bytes + n);
}

BookFault FaultOf(const ParseFault& fault, std::uint32_t length) {
  BookFault out;
  out.place = content::ParseFaultPath(fault);
  out.offset = fault.offset;
  out.needed = fault.needed;
  out.description = content::DescribeParseFault(fault, length);
  out.cut_short = content::IsCutShort(fault);
  return out;
}

// The fault of an image the parser refused, from a parse of its own into a
// tree that is dropped (its titles wiped: the image may be plaintext).
bool FindFault(const unsigned char* image, std::uint32_t length, BookFault* out) {
  static const unsigned char kNothing = 0;
  tagBookInfo scratch;
  ParseFault fault;
  const bool parsed = ParseBookImage(image ? image : &kNothing, image ? length : 0, &scratch,
                                     &fault);
  WipeTitles(scratch);
  if (parsed) return false;
  *out = FaultOf(fault, length);
  return true;
}

Status FromInput(const InputRead& read) {
  switch (read.failure) {
    case SystemFailure::kNone:
      return Status();
    case SystemFailure::kNotFound:
      return Status(StatusCode::kNotFound, SystemErrorText(read.system_error), read.system_error);
    case SystemFailure::kAccess:
    case SystemFailure::kDirectory:
      return Status(StatusCode::kAccess, SystemErrorText(read.system_error), read.system_error);
    case SystemFailure::kTooLarge: {
      Status status = BookTooLarge();
      return Status(status.code(), status.message(), read.system_error);
    }
    case SystemFailure::kNoMemory:
      return Status(StatusCode::kNoMemory, SystemErrorText(read.system_error), read.system_error);
    case SystemFailure::kDevice:
    case SystemFailure::kIo:
      break;
  }
  return Status(StatusCode::kIo, SystemErrorText(read.system_error), read.system_error);
}

// Takes a password's bytes, which the cipher reads up to a 0 byte.
Status PasswordOf(const char* password, std::size_t size, std::string* out) {
  if (std::memchr(password, 0, size)) {
    return Status(StatusCode::kInvalid, "a password holds no 0 byte");
  }
  out->assign(password, size);
  return Status();
}

// Opens the `file` bytes into `out`: `file` becomes the image of a plain
// book, or is decrypted into a new one. `file` is left empty either way.
Status OpenRead(std::vector<unsigned char>* file, const char* password,
                std::size_t password_size, Document* out) {
  if (file->size() > kMaxBookFileSize) return BookTooLarge();
  std::string key;
  if (password) {
    const Status taken = PasswordOf(password, password_size, &key);
    if (!taken.ok()) return taken;
  }
  std::vector<unsigned char> image;
  // However this ends (an exception too), plaintext the document did not
  // take is wiped: a decrypted image, or a plain file, and the password.
  struct WipeUntaken {
    std::vector<unsigned char>* image;
    std::vector<unsigned char>* file;
    std::string* key;
    ~WipeUntaken() {
      Wipe(image->data(), image->size());
      Wipe(file->data(), file->size());
      Wipe(key->data(), key->capacity());
    }
  } wipe_untaken{&image, file, &key};
  const auto size = static_cast<std::uint32_t>(file->size());
  if (password) {
    image.resize(std::max<std::size_t>(file->size(), 1));
    std::uint32_t length = 0;
    const Status decrypted = DecryptBookFile(
        file->data(), size, reinterpret_cast<const unsigned char*>(key.c_str()), image.data(),
        &length);
    if (!decrypted.ok()) {
      return ExplainRefusedBook(file->data(), size, image.data(), 0, true);
    }
    image.resize(length);
  } else {
    image.swap(*file);
  }
  tagBookInfo tree;
  static const unsigned char kNothing = 0;
  const unsigned char* bytes = image.empty() ? &kNothing : image.data();
  const auto length = static_cast<std::uint32_t>(image.size());
  if (!ParseBookTree(bytes, length, &tree).ok()) {
    return password ? ExplainRefusedBook(file->data(), size, bytes, length, true)
                    : ExplainRefusedBook(bytes, size, bytes, length, false);
  }
  DocumentAccess::Take(*out, std::move(tree), std::move(image), std::move(key),
                       password != nullptr);
  return Status();
}

}  // namespace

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

Status ExplainRefusedBook(const unsigned char* file, std::uint64_t size,
                          const unsigned char* image, std::uint32_t image_len,
                          bool decrypted) {
  if (size > kMaxBookFileSize) return BookTooLarge();
  // An encrypted book whose file is empty is a damaged encrypted book too.
  BookFault fault;
  const bool found = FindFault(image, image_len, &fault);
  if (size == 0) {
    Status status(decrypted ? StatusCode::kPassword : StatusCode::kDamaged, "the file is empty");
    if (found) status.WithFault(std::move(fault));
    return status;
  }
  if (decrypted) {
    Status status(StatusCode::kPassword, "wrong password, or a damaged encrypted book");
    if (found && image_len > 0) status.WithFault(std::move(fault));
    return status;
  }
  if (!found) return Status(StatusCode::kInternal, "the book could not be loaded");
  if (TakenForJson(file, size)) {
    fault.looks_like_json = true;
    return Status(StatusCode::kDamaged, "looks like JSON").WithFault(std::move(fault));
  }
  fault.may_be_encrypted = size % kCipherBlock == 0;
  std::string message =
      (fault.cut_short ? "the book is cut short: " : "not a book: ") + fault.description;
  if (fault.may_be_encrypted) message += "; the file may be encrypted";
  return Status(StatusCode::kDamaged, std::move(message)).WithFault(std::move(fault));
}

Status OpenBookFile(const MyBookChar* path, const char* password, std::size_t password_size,
                    Document* out) {
  std::vector<unsigned char> file;
  const Status read = FromInput(ReadInputFile(path, kMaxBookFileSize, &file));
  if (!read.ok()) return read;
  return OpenRead(&file, password, password_size, out);
}

Status OpenBookDescriptor(int fd, const char* password, std::size_t password_size,
                          Document* out) {
  std::vector<unsigned char> file;
  const Status read = FromInput(ReadInputDescriptor(fd, kMaxBookFileSize, &file));
  if (!read.ok()) return read;
  return OpenRead(&file, password, password_size, out);
}

Status OpenBookBytes(const void* data, std::size_t size, const char* password,
                     std::size_t password_size, Document* out) {
  if (!data && size > 0) return Status(StatusCode::kInvalid, "no bytes to open");
  if (size > kMaxBookFileSize) return BookTooLarge();
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::vector<unsigned char> file(bytes, bytes + size);
  return OpenRead(&file, password, password_size, out);
}

}  // namespace mybook
