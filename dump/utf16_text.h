// A growable buffer of UTF-16LE text, held as bytes, with the appends that
// the text report is made of. Every unit reaches the bytes unchanged, and no
// append reads outside the bounds that it is given.
#ifndef MYBOOK_DUMP_UTF16_TEXT_H_
#define MYBOOK_DUMP_UTF16_TEXT_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "book/records.h"
#include "dump/unit_chunk.h"
#include "image/byte_order.h"
#include "image/byte_sink.h"

// A label's length is a constant only where the append that copies it is
// compiled into the line that names it; a copy of a length known only at
// run time is a call to memcpy.
#if defined(__GNUC__)
#define MYBOOK_TEXT_INLINE inline __attribute__((always_inline))
#else
#define MYBOOK_TEXT_INLINE inline
#endif

namespace mybook {

namespace internal {
// "00" to "99" as UTF-16LE, four bytes each.
inline constexpr std::array<unsigned char, 400> kDigitPairs = [] {
  std::array<unsigned char, 400> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[4 * i] = static_cast<unsigned char>('0' + i / 10);
    pairs[4 * i + 2] = static_cast<unsigned char>('0' + i % 10);
  }
  return pairs;
}();

// The eight decimal digits of `v`, leading zeros included, as bytes 0 to 9,
// the most significant in the lowest byte. Each step splits every lane of
// the word in two by a multiplication that divides exactly over the lane's
// range, so that no digit waits for the one before it.
// REQUIRES: v < 100000000.
MYBOOK_TEXT_INLINE constexpr std::uint64_t EightDigits(std::uint32_t v) {
  // Two lanes of 32 bits below 10^4, where x * 10486 >> 20 is x / 100.
  const std::uint64_t x = v / 10000 | std::uint64_t{v % 10000} << 32;
  const std::uint64_t hundreds = (x * 10486 >> 20) & 0x0000007F0000007Full;
  // Four lanes of 16 bits below 100, where y * 103 >> 10 is y / 10.
  const std::uint64_t y = hundreds | (x - hundreds * 100) << 16;
  const std::uint64_t tens = (y * 103 >> 10) & 0x000F000F000F000Full;
  return tens | (y - tens * 10) << 8;
}

// For the values whose highest set bit is bit i: the count of digits of
// the smallest of them, in the upper word, less the power of ten that gives
// the largest of them one digit more, where one does.
inline constexpr std::array<std::uint64_t, 32> kDigitCountSteps = [] {
  std::array<std::uint64_t, 32> steps{};
  for (int i = 0; i < 32; ++i) {
    const std::uint64_t smallest = std::uint64_t{1} << i;
    const std::uint64_t largest = (smallest << 1) - 1;
    std::uint64_t digits = 1, power = 10;
    while (power <= smallest) {
      ++digits;
      power *= 10;
    }
    steps[i] = power <= largest ? ((digits + 1) << 32) - power : digits << 32;
  }
  return steps;
}();

#if defined(__SSE2__)
// EightDigits as eight UTF-16 digits '0' to '9', the most significant in
// the lowest lane, in fewer instructions: the two halves of four digits
// split by one multiplication, then each half's four digits at once, every
// lane of 16 bits divided by its own power of ten and less ten times the
// lane below it. REQUIRES: v < 100000000.
MYBOOK_TEXT_INLINE __m128i EightDigitUnits(std::uint32_t v) {
  // v * ceil(2^45 / 10^4) >> 45 is v / 10^4 below 10^8.
  const __m128i whole = _mm_cvtsi32_si128(static_cast<int>(v));
  const __m128i high = _mm_srli_epi64(
      _mm_mul_epu32(whole, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i low = _mm_sub_epi32(whole, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  // Four times each half in four lanes: [4h, 4h, 4h, 4h, 4l, 4l, 4l, 4l].
  __m128i x = _mm_slli_epi64(_mm_unpacklo_epi16(high, low), 2);
  x = _mm_unpacklo_epi16(x, x);
  x = _mm_unpacklo_epi32(x, x);
  // Lane k of a half: ((4x * m) >> 16) * 2^(16 - s) >> 16, that is
  // x * m >> (14 + s), which is x / 10^k for x < 10^4 with m and s
  // 8389 and 9, 5243 and 5, 13108 and 3, 32768 and 1 (m a little above
  // 2^(14 + s) / 10^k). Both multiplications keep the high half.
  const __m128i divide = _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
  const __m128i shift = _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
  const __m128i quotients = _mm_mulhi_epu16(_mm_mulhi_epu16(x, divide), shift);
  // Each lane less ten times the one below it in its half; the top lane's
  // product, which may not fit, is shifted out.
  const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(quotients, _mm_set1_epi16(10)), 16);
  return _mm_add_epi16(_mm_sub_epi16(quotients, tens), _mm_set1_epi16(u'0'));
}
#endif

static_assert(EightDigits(12345678) == 0x0807060504030201ull, "digit order");
static_assert(EightDigits(99999999) == 0x0909090909090909ull, "largest");
static_assert(EightDigits(90000001) == 0x0100000000000009ull, "zeros inside");
}  // namespace internal

// Without a sink the text accumulates until it is read. With one, the
// bytes gathered are put into the sink before they would reach kDrainBytes,
// and at Drain, so the buffer stays small however long the text grows.
// Until Drain, the sink is handed whole pages (kDrainAlignment) of text that
// starts on a page boundary, so that a file's write copies page to page: on
// some processors the system's copy slows to a fraction where the
// destination's place in its page lies a few bytes past the source's.
//
// The report is written in blocks (a Block: a sentence, a record's lines)
// that test for room once, when they open: the buffer always keeps
// kBlockBytes spare beyond that test. Pool strings, whose length is known
// only once they are copied, test for room as they go and leave the same
// spare behind them.
class Utf16Text {
 public:
  static constexpr std::size_t kDrainBytes = 1 << 20;
  // A page on every target; the buffer's alignment, and what the bytes put
  // into the sink before Drain are a multiple of.
  static constexpr std::size_t kDrainAlignment = 4096;

  // Most bytes of fixed text (texts, decimals, units, titles) a Block may
  // write after it opens or after one of its pool strings. Fixed text does
  // not depend on the book, so a block within this in the tests is within
  // it for every book.
  static constexpr std::size_t kBlockBytes = 4096;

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
    // REQUIRES: ChunkEnd(image, image_len), which a writer of many strings
    // of one image works out once: one test of the offset against it then
    // stands for the tests of the image and of its bounds.
    std::uint32_t chunk_end = ChunkEnd(image, image_len);
  };
  // The offsets below it have a whole chunk inside the image; 0 for a null
  // image or one shorter than a chunk.
  static constexpr std::uint32_t ChunkEnd(const unsigned char* image,
                                          std::uint32_t image_len) {
    return image && image_len >= kUnitChunkBytes
               ? static_cast<std::uint32_t>(image_len - kUnitChunkBytes + 1)
               : 0;
  }

  // Appends with one test for room, at construction; the text's size is
  // brought up to date at destruction. REQUIRES: no other append to the
  // text while the block lives; at most kBlockBytes of fixed text after the
  // block opens and after each of its pool strings.
  class Block {
   public:
    explicit Block(Utf16Text* text)
        : text_(text), at_(text->Open()), room_end_(text->RoomEnd()) {
      Spare();
    }
    ~Block() { text_->size_ = static_cast<std::size_t>(at_ - text_->bytes_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    MYBOOK_TEXT_INLINE void Append(std::u16string_view units) {
      at_ = Write(at_, units);
      Check();
    }
    void Append(Decimal decimal) {
      at_ = Write(at_, decimal);
      Check();
    }
    void Append(Unit unit) {
      StoreLE16(at_, unit.value);
      at_ += 2;
      Check();
    }
    void Append(Title title) {
      at_ = Write(at_, title);
      Check();
    }
    // Copied in the pass that looks for its end, a chunk at a time, with a
    // test for room before each chunk: below room_end_, a chunk fits with
    // kBlockBytes to spare behind it.
    void Append(const PoolString& string) {
      if (at_ >= room_end_) MakeRoom();
      // Most strings of a book end inside their first chunk.
      const std::uint32_t offset = string.offset;
      if (offset < string.chunk_end) {
        const std::size_t copied = CopyUnitChunk(string.image + offset, at_);
        at_ += copied;
        if (copied < kUnitChunkBytes) {
          Spare();
          return;
        }
        AppendRest(string.image + offset + copied,
                   (string.image_len - offset - copied) & ~std::size_t{1});
        return;
      }
      const bool inside = string.image && offset < string.image_len;
      // A last odd byte is half a unit and is left out.
      AppendRest(inside ? string.image + offset : nullptr,
                 inside ? (string.image_len - offset) & ~std::size_t{1} : 0);
    }

    // `label`, the value, then CR LF.
    template <class Value>
    MYBOOK_TEXT_INLINE void Line(std::u16string_view label, const Value& value) {
      Append(label);
      Append(value);
      Append(kLineEnd);
    }
    MYBOOK_TEXT_INLINE void Line(std::u16string_view label, Decimal decimal) {
      at_ = 2 * label.size() >= kDecimalLead ? WriteLine(at_, label, decimal)
                                             : Write(Write(at_, label), decimal);
      Append(kLineEnd);
    }

   private:
    // The units of a string from `from` on, up to its first 0 unit or the
    // `left` bytes that the image holds from there.
    void AppendRest(const unsigned char* from, std::size_t left) {
      for (;; from += kUnitChunkBytes, left -= kUnitChunkBytes) {
        if (at_ >= room_end_) MakeRoom();
        if (left < kUnitChunkBytes) break;
        const std::size_t copied = CopyUnitChunk(from, at_);
        at_ += copied;
        if (copied < kUnitChunkBytes) {
          left = 0;
          break;
        }
      }
      // Fewer units than a chunk, up to the image's end.
      for (; left > 0 && (from[0] | from[1]) != 0; from += 2, left -= 2) {
        at_[0] = from[0];
        at_[1] = from[1];
        at_ += 2;
      }
      Spare();
    }

    void MakeRoom() {
      at_ = text_->MakeRoomAt(at_);
      room_end_ = text_->RoomEnd();
    }
    // The fixed text's allowance starts again: kBlockBytes are spare here.
    void Spare() {
      assert(at_ < room_end_ + kUnitChunkBytes && "no spare left");
#ifndef NDEBUG
      spare_from_ = at_;
#endif
    }
    void Check() const {
      assert(static_cast<std::size_t>(at_ - spare_from_) <= kBlockBytes &&
             "a block wrote more fixed text than kBlockBytes");
    }

    Utf16Text* text_;
    unsigned char* at_;
    unsigned char* room_end_;  // the text's RoomEnd
#ifndef NDEBUG
    unsigned char* spare_from_ = nullptr;
#endif
  };

  explicit Utf16Text(ByteSink* sink = nullptr);
  // The text is a book's plaintext: what the buffer held is wiped.
  ~Utf16Text();
  Utf16Text(const Utf16Text&) = delete;
  Utf16Text& operator=(const Utf16Text&) = delete;

  // Puts what the buffer holds into the sink and empties it. Does nothing
  // without a sink.
  void Drain();

  // The bytes held: everything appended, less what went to the sink.
  const unsigned char* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::u16string_view kLineEnd = u"\r\n";
  // The buffer's bytes beyond the test for room: a block's fixed text
  // after a whole chunk of a pool string, and a chunk of a title at its end
  // (a chunk is stored whole, also where the text ends inside it; what lies
  // beyond is written over).
  static constexpr std::size_t kSpareBytes = kBlockBytes + 2 * kUnitChunkBytes;

  MYBOOK_TEXT_INLINE static unsigned char* Write(unsigned char* at,
                                                 std::u16string_view units) {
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
  static unsigned char* Write(unsigned char* at, Decimal decimal) {
    // The magnitude in unsigned arithmetic, so that INT32_MIN has one too.
    std::uint32_t magnitude = static_cast<std::uint32_t>(decimal.value);
    if (decimal.value < 0) {
      magnitude = 0u - magnitude;
      StoreLE16(at, u'-');
      at += 2;
    }
    if (magnitude < 10) {  // the zeros of most reserves
      StoreLE16(at, static_cast<std::uint16_t>(u'0' + magnitude));
      return at + 2;
    }
    unsigned char* const end = at + 2 * DigitCount(magnitude);
    unsigned char* digit = end;
    while (magnitude >= 100) {
      digit -= 4;
      std::memcpy(digit, &internal::kDigitPairs[4 * (magnitude % 100)], 4);
      magnitude /= 100;
    }
    if (magnitude >= 10) {
      std::memcpy(at, &internal::kDigitPairs[4 * magnitude], 4);
    } else {
      StoreLE16(at, static_cast<std::uint16_t>(u'0' + magnitude));
    }
    return end;
  }
  // A labelled decimal, written back to front and without a branch on the
  // value's sign or width, where the label is long enough: a book's numbers
  // may have every width and sign, and a branch on either would be
  // mispredicted at every other number. All ten digits are stored, leading
  // zeros too, so that they end where the number ends; then the sign in
  // front of the first digit, then the label, which writes over the zeros
  // and, for a value that is not negative, the sign. Of a number of two
  // digits or more, at most kDecimalLead bytes of zeros come before the
  // first digit, so the label must be as long.
  static constexpr std::size_t kDecimalLead = 16;
  MYBOOK_TEXT_INLINE static unsigned char* WriteLine(
      unsigned char* at, std::u16string_view label, Decimal decimal) {
    // The magnitude in unsigned arithmetic, so that INT32_MIN has one too.
    const std::uint32_t bits = static_cast<std::uint32_t>(decimal.value);
    const std::uint32_t negative = bits >> 31;
    const std::uint32_t magnitude = (bits ^ (0u - negative)) + negative;
    unsigned char* const first = at + 2 * (label.size() + negative);
    if (magnitude < 10) {  // the zeros of most reserves
      StoreLE16(first, static_cast<std::uint16_t>(u'0' + magnitude));
      StoreLE16(first - 2, u'-');
      Write(at, label);
      return first + 2;
    }
    unsigned char* const end = first + 2 * DigitCount(magnitude);
    const std::uint32_t top = magnitude / 100000000u;  // 0 to 42
#if defined(__SSE2__)
    const __m128i units = internal::EightDigitUnits(magnitude - top * 100000000u);
    std::memcpy(end - 16, &units, sizeof units);
#else
    const std::uint64_t eight =
        internal::EightDigits(magnitude - top * 100000000u) | 0x3030303030303030ull;
    for (int i = 0; i < 8; ++i) {
      StoreLE16(end - 16 + 2 * i, static_cast<std::uint16_t>(eight >> (8 * i) & 0xFF));
    }
#endif
    std::memcpy(end - 20, &internal::kDigitPairs[4 * top], 4);
    StoreLE16(first - 2, u'-');
    Write(at, label);
    return end;
  }
  MYBOOK_TEXT_INLINE static unsigned DigitCount(std::uint32_t v) {
#if defined(__GNUC__)
    // From the place of the highest bit: a value whose bits span a power of
    // ten carries into the count's word where it reaches that power.
    const unsigned highest = 31u ^ static_cast<unsigned>(__builtin_clz(v | 1));
    return static_cast<unsigned>((v + internal::kDigitCountSteps[highest]) >> 32);
#else
    return 1u + (v >= 10u) + (v >= 100u) + (v >= 1000u) + (v >= 10000u) +
           (v >= 100000u) + (v >= 1000000u) + (v >= 10000000u) +
           (v >= 100000000u) + (v >= 1000000000u);
#endif
  }
  static unsigned char* Write(unsigned char* at, Title title);

  // Where a block opens: with room, that is kSpareBytes or more.
  unsigned char* Open() {
    if (size_ >= room_) MakeRoom();
    return bytes_ + size_;
  }
  // Below this, kSpareBytes or more follow in the buffer.
  unsigned char* RoomEnd() const { return bytes_ + room_; }
  // Drains the buffer with a sink, else grows it, so that size_ < room_.
  void MakeRoom();
  // Wipes the buffer's bytes that text has reached.
  void WipeBuffer();
  // MakeRoom for text that ends at `at`; returns where it ends then. A
  // failure (of the sink or of memory) leaves the buffer as it was.
  unsigned char* MakeRoomAt(unsigned char* at);

  ByteSink* sink_;
  // The text starts at the first page boundary of the allocation. (The
  // aligned form of new asks for a block and its alignment, more than a
  // freed block leaves glibc's threshold for mapping, so every call would
  // map and fault in fresh pages.)
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t allocated_ = 0;  // bytes at buffer_
  unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  // The most that size_ was before a drain: with kSpareBytes behind it, what
  // text reached in the buffer.
  std::size_t most_size_ = 0;
  // The test for room: below it, kSpareBytes or more follow in the buffer.
  std::size_t room_ = 0;
};

}  // namespace mybook

#endif  // MYBOOK_DUMP_UTF16_TEXT_H_
