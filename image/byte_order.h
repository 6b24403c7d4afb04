// Little-endian loads and stores of 16-, 32- and 64-bit values at any byte
// address. Every binary field of the library goes through these; none is
// read by casting a pointer into an image.
#ifndef MYBOOK_IMAGE_BYTE_ORDER_H_
#define MYBOOK_IMAGE_BYTE_ORDER_H_

#include <cstdint>
#include <cstring>

namespace mybook {

// True where the machine's byte order is the image's, so that a packed
// record in memory is byte for byte its form in the image. The build
// decides it from the target's byte order.
#if !defined(MYBOOK_LITTLE_ENDIAN)
#error "MYBOOK_LITTLE_ENDIAN is set by the build (CMAKE_CXX_BYTE_ORDER)"
#endif
constexpr bool kHostIsLittleEndian = MYBOOK_LITTLE_ENDIAN != 0;

inline std::uint16_t LoadLE16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadLE32(const unsigned char* p) {
  if constexpr (kHostIsLittleEndian) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  } else {
    return static_cast<std::uint32_t>(p[0]) |
           (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
  }
}

inline std::uint64_t LoadLE64(const unsigned char* p) {
  return static_cast<std::uint64_t>(LoadLE32(p)) |
         (static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32);
}

inline void StoreLE16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

inline void StoreLE32(unsigned char* p, std::uint32_t v) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(p, &v, sizeof(v));
  } else {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
  }
}

inline void StoreLE64(unsigned char* p, std::uint64_t v) {
  StoreLE32(p, static_cast<std::uint32_t>(v));
  StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Signed fields are stored in two's complement; the conversions below are
// exact for every value.
inline std::int32_t LoadLE32Signed(const unsigned char* p) {
  return static_cast<std::int32_t>(LoadLE32(p));
}

inline void StoreLE32Signed(unsigned char* p, std::int32_t v) {
  StoreLE32(p, static_cast<std::uint32_t>(v));
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BYTE_ORDER_H_
