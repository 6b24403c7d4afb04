// The buffering of OutputStream, the same on every platform; the file
// underneath is the platform's (output_stream_<platform>.cpp).
#include "platform/output_stream.h"

#include <algorithm>
#include <utility>

#include "platform/input_file.h"
#include "platform/write_seam.h"
#include "crypto/wipe.h"

namespace mybook {

std::unique_ptr<OutputStream> OutputStream::Open(const MyBookChar* path) {
  FilePtr file = OpenFile(path);
  if (!file) return nullptr;
  return std::unique_ptr<OutputStream>(new OutputStream(std::move(file)));
}

std::unique_ptr<OutputStream> OutputStream::OpenTemporaryFor(
    const MyBookChar* path) {
  FilePtr file = OpenTemporaryFile(path);
  if (!file) return nullptr;
  return std::unique_ptr<OutputStream>(new OutputStream(std::move(file)));
}

std::string OutputStream::TemporaryName(std::uint64_t seed,
                                        std::uint64_t attempt) {
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t v = seed + attempt * 0x9E3779B97F4A7C15ull;
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) hex[i] = kDigits[v & 15];
  return ".mybook-" + hex + ".tmp";
}

// The buffer is taken while `file` still owns the file, so running out of
// memory here closes it (and removes a temporary) on the way out.
OutputStream::OutputStream(FilePtr file)
    : buffer_(new unsigned char[kBufferSize]) {
  file_ = std::move(file);
}

OutputStream::~OutputStream() {
  if (file_) Flush();
  Wipe(buffer_.get(), std::max(most_used_, used_));
}

// The buffer's last page is completed from `data` and the buffer written
// out; then the whole pages of a run too long for the buffer go out from
// where they are, and the rest waits in the buffer.
// REQUIRES: the `n` bytes do not fit into the buffer's room.
void OutputStream::WriteSlow(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::size_t to_page = (kPageBytes - used_ % kPageBytes) % kPageBytes;
  std::memcpy(buffer_.get() + used_, bytes, to_page);
  used_ += to_page;
  bytes += to_page;
  n -= to_page;
  if (!Flush()) return;
  if (n >= kBufferSize) {
    const std::size_t pages = n - n % kPageBytes;
    if (!WriteOut(bytes, pages)) {
      Fail();
      return;
    }
    bytes += pages;
    n -= pages;
  }
  std::memcpy(buffer_.get(), bytes, n);
  used_ = n;
}

bool OutputStream::Flush() {
  most_used_ = std::max(most_used_, used_);
  if (!ok_ || !file_) return ok_ = false;
  if (used_ > 0 && !WriteOut(buffer_.get(), used_)) Fail();
  used_ = 0;
  return ok_;
}

bool OutputStream::WriteOut(const unsigned char* data, std::size_t n) {
  ClearSystemError();  // a failure the seam makes leaves none
  const std::size_t taken = write_seam::BytesTaken(written_, n);
  if (taken > 0 && !WriteFile(*file_, data, taken)) return false;
  written_ += taken;
  return taken == n;
}

bool OutputStream::Commit() {
  if (!file_) return false;
  if (!Flush() || (ClearSystemError(), !write_seam::CloseGoesAhead())) {
    Fail();
    file_.reset();
    return false;
  }
  ClearSystemError();
  if (!CloseFile(std::move(file_))) return Fail();
  return true;
}

bool OutputStream::Fail() {
  if (ok_) error_ = CurrentSystemError();
  ok_ = false;
  return false;
}

}  // namespace mybook
