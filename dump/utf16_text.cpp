// Utf16Text. Units are stored low byte first on every host; pool strings are
// already UTF-16LE in the image and are copied as bytes, which also keeps
// strings at odd offsets free of unaligned loads. Their NUL is looked for
// several units at a time: 8 with SSE2, else as many as a machine word holds
// on a little-endian host, one by one otherwise and for the last few.
#include "dump/utf16_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/byte_order.h"

namespace mybook {

namespace {

// The index of the lowest set bit. REQUIRES: `bits` is not 0.
template <class Word>
unsigned LowestSetBit(Word bits) {
#if defined(__GNUC__)
  if constexpr (sizeof(Word) <= sizeof(unsigned)) {
    return static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(bits)));
  } else {
    return static_cast<unsigned>(__builtin_ctzll(static_cast<unsigned long long>(bits)));
  }
#else
  unsigned n = 0;
  while (!(bits & 1)) {
    bits >>= 1;
    ++n;
  }
  return n;
#endif
}

// Units before the first 0 unit of the `units` UTF-16LE units at `text`, or
// `units` when none is 0. Reads no byte past them.
std::size_t UnitsBeforeNul(const unsigned char* text, std::size_t units) {
  std::size_t n = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; units - n >= 8; n += 8) {
    __m128i block;
    std::memcpy(&block, text + 2 * n, sizeof block);
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
    if (zeros != 0) return n + LowestSetBit(static_cast<unsigned>(zeros)) / 2;
  }
#else
  if constexpr (kHostIsLittleEndian) {
    // A unit is 0 where subtracting 1 borrows out of it; the lowest such
    // unit is the first 0 unit (borrows only run upwards).
    using Word = std::uintptr_t;
    constexpr std::size_t kUnits = sizeof(Word) / 2;
    constexpr Word kOnes = ~Word{0} / 0xFFFF;  // 0x0001 in every unit
    constexpr Word kHighs = kOnes << 15;        // 0x8000 in every unit
    for (; units - n >= kUnits; n += kUnits) {
      Word word;
      std::memcpy(&word, text + 2 * n, sizeof word);
      const Word zeros = (word - kOnes) & ~word & kHighs;
      if (zeros != 0) return n + LowestSetBit(zeros) / 16;
    }
  }
#endif
  while (n < units && (text[2 * n] | text[2 * n + 1]) != 0) ++n;
  return n;
}

// "00" to "99" as UTF-16LE, four bytes each.
constexpr std::array<unsigned char, 400> kDigitPairs = [] {
  std::array<unsigned char, 400> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[4 * i] = static_cast<unsigned char>('0' + i / 10);
    pairs[4 * i + 2] = static_cast<unsigned char>('0' + i % 10);
  }
  return pairs;
}();

unsigned DigitCount(std::uint32_t v) {
  unsigned n = 1;
  for (std::uint32_t bound = 10; n < 10 && v >= bound; bound *= 10) ++n;
  return n;
}

}  // namespace

Utf16Text::Utf16Text(ByteSink* sink) : sink_(sink) {}

unsigned char* Utf16Text::Write(unsigned char* at, Decimal decimal) {
  // The magnitude in unsigned arithmetic, so that INT32_MIN has one too.
  std::uint32_t magnitude = static_cast<std::uint32_t>(decimal.value);
  if (decimal.value < 0) {
    magnitude = 0u - magnitude;
    StoreLE16(at, u'-');
    at += 2;
  }
  unsigned char* const end = at + 2 * DigitCount(magnitude);
  unsigned char* digit = end;
  while (magnitude >= 10) {
    digit -= 4;
    std::memcpy(digit, &kDigitPairs[4 * (magnitude % 100)], 4);
    magnitude /= 100;
  }
  if (digit != at) StoreLE16(at, static_cast<std::uint16_t>(u'0' + magnitude));
  return end;
}

unsigned char* Utf16Text::Write(unsigned char* at, Title title) {
  for (std::size_t i = 0; i < kMyBookTitleUnits && title.units[i] != 0; ++i) {
    StoreLE16(at, static_cast<std::uint16_t>(title.units[i]));
    at += 2;
  }
  return at;
}

void Utf16Text::Line(std::u16string_view label, const PoolString& value) {
  PutPoolString(label, value, kLineEnd);
}

void Utf16Text::PutPoolString(std::u16string_view before,
                              const PoolString& value,
                              std::u16string_view after) {
  Found found{nullptr, 0};
  if (value.image && value.offset < value.image_len) {
    found.bytes = value.image + value.offset;
    // A last odd byte is half a unit and is left out.
    found.n = 2 * UnitsBeforeNul(found.bytes, (value.image_len - value.offset) / 2);
  }
  if (sink_ && found.n >= kDrainBytes) {
    // Long strings go to the sink straight from the image.
    Put(before, Text{}, {});
    Drain();
    sink_->Put(found.bytes, found.n);
    Put(after, Text{}, {});
    return;
  }
  Put(before, found, after);
}

void Utf16Text::MakeRoom(std::size_t n) {
  if (sink_) {
    Drain();
    if (n < capacity_) return;
  }
  const std::size_t wanted = std::max<std::size_t>(
      {size_ + n + 1, 2 * capacity_, sink_ ? kDrainBytes : 4096});
  std::unique_ptr<unsigned char[]> grown(new unsigned char[wanted]);
  if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
  bytes_ = std::move(grown);
  capacity_ = wanted;
}

void Utf16Text::Drain() {
  if (!sink_ || size_ == 0) return;
  sink_->Put(bytes_.get(), size_);
  size_ = 0;
}

}  // namespace mybook
