// The buffering of OutputStream, the same on every platform; the file
// underneath is the platform's (output_stream_<platform>.cpp).
#include "platform/output_stream.h"

#include <utility>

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

// The buffer is taken while `file` still owns the file, so running out of
// memory here closes it (and removes a temporary) on the way out.
OutputStream::OutputStream(FilePtr file)
    : buffer_(new unsigned char[kBufferSize]) {
  file_ = std::move(file);
}

OutputStream::~OutputStream() {
  if (file_) Flush();
}

void OutputStream::WriteSlow(const void* data, std::size_t n) {
  if (!Flush()) return;
  if (n < kBufferSize) {
    std::memcpy(buffer_.get(), data, n);
    used_ = n;
    return;
  }
  if (!WriteFile(*file_, static_cast<const unsigned char*>(data), n)) {
    ok_ = false;
  }
}

bool OutputStream::Flush() {
  if (!ok_ || !file_) return ok_ = false;
  if (used_ > 0 && !WriteFile(*file_, buffer_.get(), used_)) ok_ = false;
  used_ = 0;
  return ok_;
}

bool OutputStream::Commit() {
  if (!file_) return false;
  if (!Flush()) {
    file_.reset();
    return false;
  }
  ok_ = CloseFile(std::move(file_));
  return ok_;
}

}  // namespace mybook
