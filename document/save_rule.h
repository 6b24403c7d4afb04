// The one save of the library, as a template for the caller that puts its
// sentences itself (CMyBook::BinToFile, through OutputSentenceBinary): the
// file's bytes, plain or encrypted, into any byte sink; and the file by the
// rule that CMyBook::BinToFile's comment (book/MyBook.h) states, through
// the one sink over the platform's output stream. Private to the library's
// own pieces; front ends call SaveBook and WriteBook (document.h).
#ifndef MYBOOK_DOCUMENT_SAVE_RULE_H_
#define MYBOOK_DOCUMENT_SAVE_RULE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "document/status.h"
#include "image/book_writer.h"
#include "image/byte_sink.h"
#include "image/directory_walk.h"
#include "image/image_layout.h"
#include "image/wiping_sink.h"
#include "platform/directory.h"
#include "platform/input_file.h"
#include "platform/output_stream.h"

namespace mybook {

// The sink of every file the library writes: a failed write is the
// stream's to remember (ok(), error()).
class StreamSink final : public ByteSink {
 public:
  explicit StreamSink(OutputStream* stream) : stream_(stream) {}
  void Put(const unsigned char* bytes, std::size_t n) override { stream_->Write(bytes, n); }

 private:
  OutputStream* stream_;
};

// The status of a system call that failed with `error` while `doing`.
Status SystemStatus(int error);

// The message of a book whose file would pass the largest size.
Status SavedBookTooLarge();

// The book file of `tree` over the `image_len`-byte `image` (null: none),
// plain, or encrypted with the NUL-terminated `password`, into `sink`; each
// sentence of a plain file through `put_sentence(ByteSink&, sentence)`.
// Nothing is put when the file would be too large or no cipher is on
// offer. An encrypted file's plaintext lives only in memory that is wiped.
template <class PutSentence>
Status WriteBookWith(const tagBookInfo& tree, const unsigned char* image,
                     std::uint32_t image_len, const char* password, ByteSink& sink,
                     PutSentence put_sentence) {
  if (!image) image_len = 0;
  BookFileLayout layout;
  if (!LayOutBookFile(tree, image, image_len, &layout)) return SavedBookTooLarge();
  if (!password) {
    WriteBookFile(tree, image, image_len, layout, sink, put_sentence);
    return Status();
  }
  WipingSink plain(static_cast<std::size_t>(layout.region) + image_len -
                   std::min<std::uint32_t>(layout.held_end, image_len));
  WriteBookFile(tree, image, image_len, layout, plain);
  const std::vector<unsigned char> cipher =
      EncryptImage(plain.bytes(), reinterpret_cast<const unsigned char*>(password));
  if (cipher.empty()) {
    return Status(StatusCode::kUnsupported, "no DES cipher is available to encrypt with");
  }
  sink.Put(cipher.data(), cipher.size());
  return Status();
}

// Creates every directory that `path` names in front of its last
// separator, outermost first; failures are left to the open that follows.
inline void MakeDirectoriesOf(const MyBookChar* path) {
  ForEachDirectoryOfPath(path, [](const MyBookChar* name) { MakeDirectory(name); });
}

// Saves by the rule: the file is written beside the old one and replaces
// it once complete (the caller has made the directories, with
// MakeDirectoriesOf). The status of a failed system call carries its error.
template <class PutSentence>
Status SaveBookWith(const tagBookInfo& tree, const unsigned char* image,
                    std::uint32_t image_len, const MyBookChar* path, const char* password,
                    PutSentence put_sentence) {
  if (!path || !*path) return Status(StatusCode::kInvalid, "no path to save to");
  {
    BookFileLayout layout;
    if (!LayOutBookFile(tree, image, image ? image_len : 0, &layout)) {
      return SavedBookTooLarge();
    }
  }
  ClearSystemError();
  const std::unique_ptr<OutputStream> stream = OutputStream::OpenTemporaryFor(path);
  if (!stream) return SystemStatus(CurrentSystemError());
  StreamSink sink(stream.get());
  const Status written = WriteBookWith(tree, image, image_len, password, sink, put_sentence);
  if (!written.ok()) return written;  // the temporary goes with the stream
  if (!stream->ok() || !stream->Commit()) return SystemStatus(stream->error());
  return Status();
}

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_SAVE_RULE_H_
