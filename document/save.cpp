// Saving a Document, or a tree over an image, by the one rule; plain, or
// encrypted as it was opened or as asked.
#include <string>

#include "crypto/wipe.h"
#include "document/document.h"
#include "document/document_access.h"
#include "document/save_rule.h"
#include "image/record_region.h"

namespace mybook {

namespace {

// The password a save of `doc` encrypts with, or null for a plain file;
// kInvalid for an encrypted save without one.
Status PasswordFor(const Document& doc, const SaveOptions& options, std::string* key,
                   const char** password) {
  *password = nullptr;
  // Only kEncrypted leaves this switch by break; the other two ciphers return from inside it, and
  // a document opened plain keeps the null set above.
  switch (options.cipher) {
    case SaveOptions::Cipher::kPlain:
      return Status();
    case SaveOptions::Cipher::kAsOpened:
      // Borrowed from the document's own string, not copied into `key`, so it holds only while the
      // document keeps its password unchanged.
      if (doc.encrypted()) *password = DocumentAccess::Password(doc).c_str();
      return Status();
    case SaveOptions::Cipher::kEncrypted:
      break;
  }
  if (!options.password) return Status(StatusCode::kInvalid, "no password to encrypt with");
  // The cipher reads the password up to its first 0 byte, so "ab", 0, "cd" would encrypt as plain
  // "ab".
  if (std::char_traits<char>::find(options.password, options.password_size, '\0')) {
    return Status(StatusCode::kInvalid, "a password holds no 0 byte");
  }
  // The copy supplies the terminator that a pointer and a length do not promise. `*password`
  // points into `key`, which must therefore outlive the save.
  key->assign(options.password, options.password_size);
  *password = key->c_str();
  return Status();
}

// Wipes on every way out of a save. The destructor's body runs before the string frees its buffer,
// and capacity covers bytes beyond the current size.
struct WipedKey {
  std::string key;
  ~WipedKey() { Wipe(key.data(), key.capacity()); }
};

}  // namespace

// Kinds without a code of their own stay kIo; the raw error number travels along in every case.
Status SystemStatus(int error) {
  StatusCode code = StatusCode::kIo;
  switch (FailureOfSystemError(error)) {
    case SystemFailure::kNotFound: code = StatusCode::kNotFound; break;
    case SystemFailure::kAccess:
    case SystemFailure::kDirectory: code = StatusCode::kAccess; break;
    case SystemFailure::kNoMemory: code = StatusCode::kNoMemory; break;
    case SystemFailure::kTooLarge: code = StatusCode::kTooLarge; break;
    case SystemFailure::kNone:
    case SystemFailure::kDevice:
    case SystemFailure::kIo: break;
  }
  return Status(code, SystemErrorText(error), error);
}

Status SavedBookTooLarge() {
  return Status(StatusCode::kTooLarge, "the saved book would be longer than a book file can be (" +
                                           std::to_string(kMaxBookFileSize) + " bytes)");
}

// The password is settled before the disk is touched, so a refused request creates no directory.
Status SaveBook(const Document& doc, const MyBookChar* path, const SaveOptions& options) {
  WipedKey key;
  const char* password = nullptr;
  const Status asked = PasswordFor(doc, options, &key.key, &password);
  if (!asked.ok()) return asked;
  MakeDirectoriesOf(path);
  return SaveBookWith(doc.tree(), doc.image().data(),
                      static_cast<std::uint32_t>(doc.image().size()), path, password,
                      PutEncodedSentence());
}

// Put returns nothing, so an ok status does not show that the sink kept the bytes; a caller whose
// sink can fail must ask the sink.
Status WriteBook(const Document& doc, ByteSink* sink, const SaveOptions& options) {
  WipedKey key;
  const char* password = nullptr;
  const Status asked = PasswordFor(doc, options, &key.key, &password);
  if (!asked.ok()) return asked;
  return WriteBookWith(doc.tree(), doc.image().data(),
                       static_cast<std::uint32_t>(doc.image().size()), password, *sink,
                       PutEncodedSentence());
}

Status SaveBookImage(const tagBookInfo& tree, const unsigned char* image,
                     std::uint32_t image_len, const MyBookChar* path, const char* password,
                     std::size_t password_size) {
  WipedKey key;
  if (password) {
    if (std::char_traits<char>::find(password, password_size, '\0')) {
      return Status(StatusCode::kInvalid, "a password holds no 0 byte");
    }
    key.key.assign(password, password_size);
  }
  MakeDirectoriesOf(path);
  // WriteBookWith tests the pointer alone: null means a plain file, while an empty string would
  // still choose encryption.
  return SaveBookWith(tree, image, image_len, path, password ? key.key.c_str() : nullptr,
                      PutEncodedSentence());
}

}  // namespace mybook
