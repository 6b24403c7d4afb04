// A growable buffer of UTF-16LE text, held as bytes, with the appends that
// the text report is made of. Every unit reaches the bytes unchanged, and no
// append reads outside the bounds that it is given.
#ifndef MYBOOK_DUMP_UTF16_TEXT_H_
#define MYBOOK_DUMP_UTF16_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "book/MyBook.h"
#include "image/byte_order.h"
#include "image/byte_sink.h"

namespace mybook {

// Without a sink the text accumulates until it is read. With one, the
// bytes gathered are put into the sink whenever they reach kDrainBytes and
// at Drain, so the buffer stays small however long the text grows.
class Utf16Text {
 public:
  static constexpr std::size_t kDrainBytes = 1 << 20;

  explicit Utf16Text(ByteSink* sink = nullptr);
  Utf16Text(const Utf16Text&) = delete;
  Utf16Text& operator=(const Utf16Text&) = delete;

  void Append(std::u16string_view units) {
    unsigned char* out = Extend(2 * units.size());
    if constexpr (kHostIsLittleEndian) {
      std::memcpy(out, units.data(), 2 * units.size());
    } else {
      for (const char16_t unit : units) {
        StoreLE16(out, static_cast<std::uint16_t>(unit));
        out += 2;
      }
    }
    DrainIfFull();
  }

  // The signed decimal of `value`: a minus sign when negative, no padding.
  void AppendDecimal(std::int32_t value);

  void AppendUnit(std::uint16_t unit);

  // A title: its units up to its first 0 unit, or all kMyBookTitleUnits.
  void AppendTitle(const MyBookChar* title);

  // The string `offset` bytes into the `image_len`-byte image, up to its
  // first NUL unit or the last whole unit inside the image. Nothing for an
  // offset at or past the image's end or a null image.
  void AppendPoolString(const unsigned char* image, std::uint32_t image_len,
                        std::uint32_t offset);

  // Puts what the buffer holds into the sink and empties it. Does nothing
  // without a sink.
  void Drain();

  // The bytes held: everything appended, less what went to the sink.
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  // Room for `n` more bytes at the end; returns where they go.
  unsigned char* Extend(std::size_t n) {
    if (n > capacity_ - size_) Grow(n);
    unsigned char* at = bytes_.get() + size_;
    size_ += n;
    return at;
  }
  void Grow(std::size_t n);
  void DrainIfFull() {
    if (sink_ && size_ >= kDrainBytes) Drain();
  }

  ByteSink* sink_;
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace mybook

#endif  // MYBOOK_DUMP_UTF16_TEXT_H_
