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
// bytes gathered are put into the sink before they would reach kDrainBytes,
// and at Drain, so the buffer stays small however long the text grows.
//
// The report is made of labelled lines; Line writes one (label, value,
// line end) with a single test for room, and the Append forms write a value
// or a text alone.
class Utf16Text {
 public:
  static constexpr std::size_t kDrainBytes = 1 << 20;

  // The values a line can hold.
  struct Decimal {  // signed, a minus sign when negative, no padding
    std::int32_t value;
  };
  struct Unit {  // exactly one unit, whatever its value
    std::uint16_t value;
  };
  struct Title {  // its units up to its first 0 unit, or all kMyBookTitleUnits
    const MyBookChar* units;
  };
  // The string `offset` bytes into the `image_len`-byte image, up to its
  // first NUL unit or the last whole unit inside the image. Nothing for an
  // offset at or past the image's end or a null image.
  struct PoolString {
    const unsigned char* image;
    std::uint32_t image_len;
    std::uint32_t offset;
  };

  explicit Utf16Text(ByteSink* sink = nullptr);
  Utf16Text(const Utf16Text&) = delete;
  Utf16Text& operator=(const Utf16Text&) = delete;

  // `label`, the value, then CR LF.
  template <class Value>
  void Line(std::u16string_view label, const Value& value) {
    Put(label, value, kLineEnd);
  }
  void Line(std::u16string_view label, const PoolString& value);

  void Append(std::u16string_view units) { Put(units, Text{}, {}); }
  void AppendDecimal(std::int32_t value) { Put({}, Decimal{value}, {}); }
  void AppendUnit(std::uint16_t unit) { Put({}, Unit{unit}, {}); }
  void AppendTitle(const MyBookChar* title) { Put({}, Title{title}, {}); }
  void AppendPoolString(const unsigned char* image, std::uint32_t image_len,
                        std::uint32_t offset) {
    PutPoolString({}, PoolString{image, image_len, offset}, {});
  }

  // Puts what the buffer holds into the sink and empties it. Does nothing
  // without a sink.
  void Drain();

  // The bytes held: everything appended, less what went to the sink.
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::u16string_view kLineEnd = u"\r\n";

  // No value: a line of fixed text.
  struct Text {};
  // The units of a pool string, found.
  struct Found {
    const unsigned char* bytes;
    std::size_t n;  // bytes, even
  };

  // Most bytes a value can take, and its writer, which returns the end of
  // what it wrote.
  static constexpr std::size_t MaxBytes(Text) { return 0; }
  static constexpr std::size_t MaxBytes(Decimal) { return 2 * 11; }
  static constexpr std::size_t MaxBytes(Unit) { return 2; }
  static constexpr std::size_t MaxBytes(Title) { return 2 * kMyBookTitleUnits; }
  static std::size_t MaxBytes(Found found) { return found.n; }
  static unsigned char* Write(unsigned char* at, Text) { return at; }
  static unsigned char* Write(unsigned char* at, Decimal decimal);
  static unsigned char* Write(unsigned char* at, Unit unit) {
    StoreLE16(at, unit.value);
    return at + 2;
  }
  static unsigned char* Write(unsigned char* at, Title title);
  static unsigned char* Write(unsigned char* at, Found found) {
    if (found.n > 0) std::memcpy(at, found.bytes, found.n);
    return at + found.n;
  }
  static unsigned char* Write(unsigned char* at, std::u16string_view units) {
    if constexpr (kHostIsLittleEndian) {
      if (!units.empty()) std::memcpy(at, units.data(), 2 * units.size());
      return at + 2 * units.size();
    } else {
      for (const char16_t unit : units) {
        StoreLE16(at, static_cast<std::uint16_t>(unit));
        at += 2;
      }
      return at;
    }
  }

  // `before`, the value and `after`, with one test for room.
  template <class Value>
  void Put(std::u16string_view before, const Value& value,
           std::u16string_view after) {
    unsigned char* at =
        Reserve(2 * (before.size() + after.size()) + MaxBytes(value));
    at = Write(at, before);
    at = Write(at, value);
    at = Write(at, after);
    size_ = static_cast<std::size_t>(at - bytes_.get());
  }
  void PutPoolString(std::u16string_view before, const PoolString& value,
                     std::u16string_view after);

  // Where `n` more bytes go. With a sink, the bytes held and the `n` stay
  // below the block's capacity.
  unsigned char* Reserve(std::size_t n) {
    if (n >= capacity_ - size_) MakeRoom(n);
    return bytes_.get() + size_;
  }
  void MakeRoom(std::size_t n);

  ByteSink* sink_;
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace mybook

#endif  // MYBOOK_DUMP_UTF16_TEXT_H_
