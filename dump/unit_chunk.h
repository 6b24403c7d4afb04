// A copy of UTF-16LE units that looks for a 0 unit in the same pass, a chunk
// of units at a time: 32 with SSE2, as many as a machine word holds on
// another little-endian host, one otherwise. The units are bytes in the
// image, so strings at odd offsets need no aligned loads.
#ifndef MYBOOK_DUMP_UNIT_CHUNK_H_
#define MYBOOK_DUMP_UNIT_CHUNK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/byte_order.h"

namespace mybook {

// The index of the lowest set bit. REQUIRES: `bits` is not 0.
template <class Word>
unsigned LowestSetBit(Word bits) {
#if defined(__GNUC__)
  if constexpr (sizeof(Word) <= sizeof(unsigned)) {
    return static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(bits)));
  } else {
    return static_cast<unsigned>(
        __builtin_ctzll(static_cast<unsigned long long>(bits)));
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

// CopyUnitChunk(from, to) stores the kUnitChunkBytes bytes at `from` at `to`
// and returns how many of them come before the first 0 unit among them, or
// kUnitChunkBytes when none is 0. REQUIRES: both ranges are whole.
#if defined(__SSE2__)
// 32 units: most texts of a book fit in one chunk, so that the loop that
// copies a string ends where it began, where the processor expects it to.
constexpr std::size_t kUnitChunkBytes = 64;

inline std::size_t CopyUnitChunk(const unsigned char* from, unsigned char* to) {
  const auto* in = reinterpret_cast<const __m128i*>(from);
  auto* out = reinterpret_cast<__m128i*>(to);
  const __m128i a = _mm_loadu_si128(in);
  const __m128i b = _mm_loadu_si128(in + 1);
  const __m128i c = _mm_loadu_si128(in + 2);
  const __m128i d = _mm_loadu_si128(in + 3);
  _mm_storeu_si128(out, a);
  _mm_storeu_si128(out + 1, b);
  _mm_storeu_si128(out + 2, c);
  _mm_storeu_si128(out + 3, d);
  // One bit for each 0 unit, packed from the units' all-ones compares.
  const __m128i zero = _mm_setzero_si128();
  const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero))));
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_cmpeq_epi16(c, zero), _mm_cmpeq_epi16(d, zero))));
  const std::uint32_t zeros = low | high << 16;
  return zeros != 0 ? 2 * LowestSetBit(zeros) : kUnitChunkBytes;
}
#else
// On a little-endian host the first unit in memory is the word's lowest.
using UnitChunkWord =
    std::conditional_t<kHostIsLittleEndian, std::uintptr_t, std::uint16_t>;
constexpr std::size_t kUnitChunkBytes = sizeof(UnitChunkWord);

inline std::size_t CopyUnitChunk(const unsigned char* from, unsigned char* to) {
  // A unit is 0 where subtracting 1 borrows out of it; the lowest such
  // unit is the first 0 unit (borrows only run upwards).
  using Word = UnitChunkWord;
  constexpr Word kOnes = static_cast<Word>(~Word{0} / 0xFFFF);  // 0x0001 each
  constexpr Word kHighs = static_cast<Word>(kOnes << 15);       // 0x8000 each
  Word word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
  const Word zeros = static_cast<Word>((word - kOnes) & ~word & kHighs);
  return zeros != 0 ? 2 * (LowestSetBit(zeros) / 16) : kUnitChunkBytes;
}
#endif

}  // namespace mybook

#endif  // MYBOOK_DUMP_UNIT_CHUNK_H_
