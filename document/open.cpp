// Opening a book: the bytes of a path, a descriptor or the caller's memory,
// decrypted or taken as they are, parsed into a tree; and, for every front
// end, the one explanation of a book that does not open.
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "content/parse_fault_text.h"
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

// A plain file read that the document did not take is wiped when it goes.
struct WipedBytes {
  std::vector<unsigned char>* bytes;
  ~WipedBytes() { Wipe(bytes->data(), bytes->size()); }
};

// Takes a password's bytes, which the cipher reads up to a 0 byte.
Status PasswordOf(const char* password, std::size_t size, std::string* out) {
  if (std::memchr(password, 0, size)) {
    return Status(StatusCode::kInvalid, "a password holds no 0 byte");
  }
  out->assign(password, size);
  return Status();
}

// Opens the `size` bytes at `bytes` into `out`: a plain book's image is
// `*owned` itself when the bytes are its (taken, and left empty), else a
// copy; an encrypted one is decrypted from where the bytes are.
Status OpenRead(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>* owned,
                const char* password, std::size_t password_size, Document* out) {
  if (size > kMaxBookFileSize) return BookTooLarge();
  static const unsigned char kNothing = 0;
  if (!bytes) bytes = &kNothing;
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
    std::string* key;
    ~WipeUntaken() {
      Wipe(image->data(), image->size());
      Wipe(key->data(), key->capacity());
    }
  } wipe_untaken{&image, &key};
  const auto file_size = static_cast<std::uint32_t>(size);
  if (password) {
    image.resize(std::max<std::size_t>(size, 1));
    std::uint32_t length = 0;
    const Status decrypted = DecryptBookFile(
        bytes, file_size, reinterpret_cast<const unsigned char*>(key.c_str()), image.data(),
        &length);
    if (!decrypted.ok()) return ExplainRefusedBook(bytes, size, image.data(), 0, true);
    image.resize(length);
  } else if (owned) {
    image.swap(*owned);
  } else {
    image.assign(bytes, bytes + size);
  }
  tagBookInfo tree;
  const unsigned char* plain = image.empty() ? &kNothing : image.data();
  const auto length = static_cast<std::uint32_t>(image.size());
  if (!ParseBookTree(plain, length, &tree).ok()) {
    return password ? ExplainRefusedBook(bytes, size, plain, length, true)
                    : ExplainRefusedBook(plain, size, plain, length, false);
  }
  DocumentAccess::Take(*out, std::move(tree), std::move(image), std::move(key),
                       password != nullptr);
  return Status();
}

}  // namespace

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
  WipedBytes wiped{&file};
  return OpenRead(file.data(), file.size(), &file, password, password_size, out);
}

Status OpenBookDescriptor(int fd, const char* password, std::size_t password_size,
                          Document* out) {
  std::vector<unsigned char> file;
  const Status read = FromInput(ReadInputDescriptor(fd, kMaxBookFileSize, &file));
  if (!read.ok()) return read;
  WipedBytes wiped{&file};
  return OpenRead(file.data(), file.size(), &file, password, password_size, out);
}

Status OpenBookBytes(const void* data, std::size_t size, const char* password,
                     std::size_t password_size, Document* out) {
  if (!data && size > 0) return Status(StatusCode::kInvalid, "no bytes to open");
  if (size > kMaxBookFileSize) return BookTooLarge();
  return OpenRead(static_cast<const unsigned char*>(data), size, nullptr, password,
                  password_size, out);
}

}  // namespace mybook
