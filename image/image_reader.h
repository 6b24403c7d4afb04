// A forward reader over a book image that never reads past its end. Every
// read either delivers the whole field and advances, or fails and leaves the
// position where it was.
#ifndef MYBOOK_IMAGE_IMAGE_READER_H_
#define MYBOOK_IMAGE_IMAGE_READER_H_

#include <cstdint>
#include <cstring>

#include "book/records.h"
#include "image/byte_order.h"
#include "image/image_layout.h"

namespace mybook {

class ImageReader {
 public:
  ImageReader(const unsigned char* data, std::uint32_t size)
      : data_(data), size_(data ? size : 0), pos_(0) {}

  std::uint32_t position() const { return pos_; }
  std::uint32_t remaining() const { return size_ - pos_; }

  // The next `n` bytes, or null when fewer remain.
  const unsigned char* Take(std::uint64_t n) {
    if (n > remaining()) return nullptr;
    const unsigned char* p = data_ + pos_;
    pos_ += static_cast<std::uint32_t>(n);
    return p;
  }

  bool ReadU32(std::uint32_t* v) {
    const unsigned char* p = Take(4);
    if (!p) return false;
    *v = LoadLE32(p);
    return true;
  }

  // Reads a list count and checks that the remaining bytes can hold that
  // many elements of at least `min_element_size` bytes each, so that no
  // caller reserves room for more elements than the image can describe.
  bool ReadCount(std::uint32_t min_element_size, std::uint32_t* count) {
    const std::uint32_t start = pos_;
    if (!ReadU32(count)) return false;
    if (static_cast<std::uint64_t>(*count) * min_element_size > remaining()) {
      pos_ = start;
      return false;
    }
    return true;
  }

 private:
  const unsigned char* data_;
  std::uint32_t size_;
  std::uint32_t pos_;
};

}  // namespace mybook

#endif  // MYBOOK_IMAGE_IMAGE_READER_H_
