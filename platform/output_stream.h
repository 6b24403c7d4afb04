// Binary file output for the library's writers: a buffered stream over a
// platform file, opened as the mode "wb" does (created, or truncated), and
// the atomic replacement of a file by a finished temporary one.
#ifndef MYBOOK_PLATFORM_OUTPUT_STREAM_H_
#define MYBOOK_PLATFORM_OUTPUT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace mybook {

// Writes go into a buffer and reach the file in large blocks. The stream
// remembers its first failure: once a call has failed, later calls do
// nothing and ok() is false. The destructor closes the file.
class OutputStream {
 public:
  // Writes reach the file in blocks of this many bytes, or larger ones.
  static constexpr std::size_t kBufferSize = 256 * 1024;

  // Opens `native_path` for writing, creating or truncating it. Null when
  // the file cannot be opened.
  static std::unique_ptr<OutputStream> Open(const std::string& native_path);

  // Creates a new, empty temporary file in the directory of `native_path`
  // that Commit renames over it. The temporary file is removed again unless
  // Commit succeeds. Null when the path could not be opened with "wb"
  // (an empty path, a directory, a file that may not be written, a missing
  // directory) or no file can be created beside it. An existing target
  // keeps its permissions and owner where the process may set them; a link
  // is followed, so the file it names is replaced and the link stays.
  static std::unique_ptr<OutputStream> OpenTemporaryFor(
      const std::string& native_path);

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

  // Writes out the buffer and closes the file. A temporary file is first
  // made durable and then renamed over its target. Returns true only when
  // every call on the stream succeeded; on failure a temporary file is
  // removed and its target left as it was.
  bool Commit();

 private:
  OutputStream(int fd, std::string temp_path, std::string target_path);
  void WriteSlow(const void* data, std::size_t n);
  bool Flush();
  bool WriteAll(const unsigned char* data, std::size_t n);
  void CloseAndDiscard();

  int fd_;
  std::string temp_path_;    // empty unless the stream writes a temporary
  std::string target_path_;  // what a temporary replaces
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_OUTPUT_STREAM_H_
