// One open book: its record tree and the image its strings point into,
// opened from a path, a descriptor or bytes, with or without a password;
// checked, edited (document/book_edits.h), compacted and saved. Every call
// answers with a Status. A refused call leaves the document as it was.
#ifndef MYBOOK_DOCUMENT_DOCUMENT_H_
#define MYBOOK_DOCUMENT_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book/records.h"
#include "document/status.h"
#include "image/byte_sink.h"

namespace mybook {

class Document {
 public:
  Document();
  ~Document();  // wipes the image and titles of a decrypted book
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const tagBookInfo& tree() const { return tree_; }
  // The tree for the front ends' own changes of numbers and lists (the C
  // interface's setters, Python's record views), which the edit history
  // does not see; texts change through BookEditor alone.
  tagBookInfo& tree_for_change() { return tree_; }
  // The image as read, with every text an edit added behind its pool.
  const std::vector<unsigned char>& image() const { return image_; }
  // Whether it was opened with a password; a save then encrypts with the
  // same one unless told otherwise.
  bool encrypted() const { return encrypted_; }

  // Bumped by every edit, undo and redo; 0 for a document as opened.
  std::uint64_t version() const { return version_; }

 private:
  friend class BookEditor;
  friend struct DocumentAccess;  // open.cpp, save.cpp, check.cpp

  tagBookInfo tree_;
  std::vector<unsigned char> image_;
  std::string password_;   // wiped; empty for a plain book
  bool encrypted_ = false;
  std::uint64_t version_ = 0;
};

// ---- Opening ---------------------------------------------------------------
// `password` null: a plain book; else its `password_size` bytes, which hold
// no 0 byte (kInvalid). A failed open leaves `*out` as it was. Paths are
// NUL-terminated UTF-16 with either separator, as CMyBook takes. Only a
// regular file or a pipe is read; a directory or a device is refused.
Status OpenBookFile(const MyBookChar* path, const char* password, std::size_t password_size,
                    Document* out);
// Reads a descriptor (a pipe, stdin) to its end, stopping at the book's
// bound (2 GiB - 1 bytes) while reading; no scratch file.
Status OpenBookDescriptor(int fd, const char* password, std::size_t password_size,
                          Document* out);
Status OpenBookBytes(const void* data, std::size_t size, const char* password,
                     std::size_t password_size, Document* out);

// ---- Saving ----------------------------------------------------------------
// The one save of the library: the rule stated on CMyBook::BinToFile.
struct SaveOptions {
  enum class Cipher { kAsOpened, kPlain, kEncrypted } cipher = Cipher::kAsOpened;
  const char* password = nullptr;  // kEncrypted: the password to use
  std::size_t password_size = 0;
};
Status SaveBook(const Document& doc, const MyBookChar* path, const SaveOptions& options = {});
// The bytes SaveBook writes, into `sink` (stdout, a pipe, memory): nothing
// is put when the status is not ok.
Status WriteBook(const Document& doc, ByteSink* sink, const SaveOptions& options = {});

// Saves `tree` over the `image_len`-byte `image` (null when none is held)
// by the same rule, for a book that is not a Document (CMyBook's own).
// `password` null: a plain file.
Status SaveBookImage(const tagBookInfo& tree, const unsigned char* image,
                     std::uint32_t image_len, const MyBookChar* path,
                     const char* password = nullptr, std::size_t password_size = 0);

// ---- Checking --------------------------------------------------------------
// What a book that opened holds that a reader cannot use.
struct Problem {
  std::string place;        // "Lessons[0].KeySentences[1].English"
  std::uint32_t offset = 0; // the reference's offset
  enum class Kind { kOffsetOutside, kNoTerminator } kind = Kind::kOffsetOutside;
  std::string text;         // "offset 123456 lies outside the image (1200 bytes)"
};
// Every reference whose offset lies outside the image or whose string has
// no NUL inside it, in image order; each byte of the image is looked at a
// bounded number of times however the references lie.
std::vector<Problem> CheckBook(const Document& doc);
std::vector<Problem> CheckBookImage(const tagBookInfo& tree, const unsigned char* image,
                                    std::uint32_t image_len);

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_DOCUMENT_H_
