// Binary file output for the library's writers: a buffered stream over a
// platform file, opened as the mode "wb" does (created, or truncated), and
// the atomic replacement of a file by a finished temporary one. The file
// itself is the platform's: this header names none of its types.
#ifndef MYBOOK_PLATFORM_OUTPUT_STREAM_H_
#define MYBOOK_PLATFORM_OUTPUT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "book/MyBook.h"

namespace mybook {

// Writes go into a buffer and reach the file in large blocks. The stream
// remembers its first failure: once a call has failed, later calls do
// nothing and ok() is false. A stream destroyed without Commit writes out
// its buffer and closes the file, and a temporary is then removed. What the
// buffer held (a book, a report: plaintext) is wiped before it is released.
class OutputStream {
 public:
  // The buffer's size: writes reach the file in blocks of up to this many
  // bytes, or in longer runs straight from the caller's bytes.
  static constexpr std::size_t kBufferSize = 256 * 1024;
  // Every block but the last ends on a multiple of this many bytes of the
  // file: a write that ends inside a page makes the next one start there,
  // which some file systems (ext4) take far longer over than the copy. A
  // run too long for the buffer goes out from where it is, whole pages at a
  // time.
  static constexpr std::size_t kPageBytes = 4096;

  // Opens `path` (NUL-terminated UTF-16) for writing, creating or
  // truncating it. Null when the file cannot be opened.
  static std::unique_ptr<OutputStream> Open(const MyBookChar* path);

  // Opens a save of `path` by the rule that CMyBook::BinToFile's comment
  // (book/MyBook.h) states for every save: a new, empty temporary file in
  // its directory that Commit renames over the target, removed again unless
  // Commit succeeds, or, where the rule says so, the target itself written
  // in place, truncated as "wb" does. A link is followed, so the file it
  // names is replaced and the link stays. Null when the path could not be
  // opened with "wb" (a null or empty path, a directory, a file that may
  // not be written, a missing directory).
  static std::unique_ptr<OutputStream> OpenTemporaryFor(const MyBookChar* path);

  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void Write(const void* data, std::size_t n) {
    if (n <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, data, n);
      used_ += n;
    } else {
      WriteSlow(data, n);
    }
  }

  bool ok() const { return ok_; }
  // The system's error (CurrentSystemError, platform/input_file.h) of the
  // first call that failed, read as it failed; 0 while none has, or when
  // the failure left none.
  int error() const { return error_; }

  // Writes out the buffer and closes the file. A temporary file is first
  // given its target's permissions, made durable and then renamed over its
  // target; a save in place is made durable. Returns true only when every
  // call on the stream succeeded; on failure a temporary file is removed
  // and its target left as it was.
  bool Commit();

 private:
  // ---- Defined by each platform's output_stream_<platform>.cpp ----------
  // The open file: the platform's handle, and for a temporary its own name
  // and the name of the file it replaces.
  struct File;
  // Closes the file; a temporary is removed and its target left alone.
  struct FileCloser {
    void operator()(File* file) const;
  };
  using FilePtr = std::unique_ptr<File, FileCloser>;
  // What Open and OpenTemporaryFor promise, for the file alone.
  static FilePtr OpenFile(const MyBookChar* path);
  static FilePtr OpenTemporaryFile(const MyBookChar* path);
  // Writes all `n` bytes, retrying short writes. False on any failure.
  static bool WriteFile(File& file, const unsigned char* data, std::size_t n);
  // Closes the file and reports whether everything reached it; a temporary
  // is first made durable, then renamed over its target. On failure a
  // temporary is removed and its target left as it was.
  static bool CloseFile(FilePtr file);
  // -------------------------------------------------------------------------

  // ---- Shared by every platform (output_stream.cpp) ----------------------
  // The name of a temporary beside its target: ".mybook-", 16 hex digits
  // and ".tmp", the digits from the platform's `seed` and the `attempt`
  // (0-based). A name that is taken is tried again with the next attempt,
  // up to kTemporaryAttempts.
  static constexpr std::uint64_t kTemporaryAttempts = 64;
  static std::string TemporaryName(std::uint64_t seed, std::uint64_t attempt);

  explicit OutputStream(FilePtr file);
  void WriteSlow(const void* data, std::size_t n);
  bool Flush();
  // WriteFile through the tests' seam (platform/write_seam.h).
  bool WriteOut(const unsigned char* data, std::size_t n);

  FilePtr file_;  // null once closed
  std::uint64_t written_ = 0;  // bytes that reached the file
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t most_used_ = 0;  // of the buffer, before used_: what to wipe
  bool ok_ = true;
  int error_ = 0;

  // Marks the stream failed, keeping the first failure's system error.
  bool Fail();
};

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_OUTPUT_STREAM_H_
