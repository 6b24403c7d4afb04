// Utf16Text. Units are stored low byte first on every host; pool strings are
// already UTF-16LE in the image and are copied as bytes, which also keeps
// strings at odd offsets free of unaligned loads.
#include "dump/utf16_text.h"

#include <algorithm>
#include <cstring>

#include "image/byte_order.h"

namespace mybook {

Utf16Text::Utf16Text(ByteSink* sink) : sink_(sink) {}

void Utf16Text::Grow(std::size_t n) {
  const std::size_t wanted = std::max<std::size_t>(
      {size_ + n, 2 * capacity_, sink_ ? kDrainBytes + 4096 : 4096});
  std::unique_ptr<unsigned char[]> grown(new unsigned char[wanted]);
  if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
  bytes_ = std::move(grown);
  capacity_ = wanted;
}

void Utf16Text::AppendDecimal(std::int32_t value) {
  // The magnitude in unsigned arithmetic, so that INT32_MIN has one too.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  char16_t digits[11];
  std::size_t first = sizeof(digits) / sizeof(digits[0]);
  do {
    digits[--first] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--first] = u'-';
  Append(std::u16string_view(digits + first,
                             sizeof(digits) / sizeof(digits[0]) - first));
}

void Utf16Text::AppendUnit(std::uint16_t unit) {
  StoreLE16(Extend(2), unit);
  DrainIfFull();
}

void Utf16Text::AppendTitle(const MyBookChar* title) {
  std::size_t n = 0;
  while (n < kMyBookTitleUnits && title[n] != 0) ++n;
  unsigned char* out = Extend(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    StoreLE16(out + 2 * i, static_cast<std::uint16_t>(title[i]));
  }
  DrainIfFull();
}

void Utf16Text::AppendPoolString(const unsigned char* image,
                                 std::uint32_t image_len,
                                 std::uint32_t offset) {
  if (!image || offset >= image_len) return;
  const unsigned char* text = image + offset;
  // A last odd byte is half a unit and is left out.
  const std::size_t units = (image_len - offset) / 2;
  std::size_t n = 0;
  while (n < units && (text[2 * n] | text[2 * n + 1]) != 0) ++n;
  const std::size_t bytes = 2 * n;
  if (sink_ && bytes >= kDrainBytes) {
    // Long strings go to the sink straight from the image.
    Drain();
    sink_->Put(text, bytes);
    return;
  }
  if (bytes > 0) std::memcpy(Extend(bytes), text, bytes);
  DrainIfFull();
}

void Utf16Text::Drain() {
  if (!sink_ || size_ == 0) return;
  sink_->Put(bytes_.get(), size_);
  size_ = 0;
}

}  // namespace mybook
