// The little-endian encoding of one field or fixed-size record at a byte
// address, for every kind of field the field lists hold. Callers bound the
// bytes: each call reads or writes exactly ImageSize<T>() bytes.
#ifndef MYBOOK_IMAGE_FIELD_CODEC_H_
#define MYBOOK_IMAGE_FIELD_CODEC_H_

#include <cstdint>
#include <type_traits>

#include "book/records.h"
#include "image/byte_order.h"
#include "image/record_fields.h"

namespace mybook {

inline void DecodeValue(const unsigned char* p, std::int32_t& v) {
  v = LoadLE32Signed(p);
}
inline void DecodeValue(const unsigned char* p, std::uint32_t& v) {
  v = LoadLE32(p);
}
inline void DecodeValue(const unsigned char* p, std::int64_t& v) {
  v = static_cast<std::int64_t>(LoadLE64(p));
}
inline void DecodeValue(const unsigned char* p, MyBookChar& v) {
  v = static_cast<MyBookChar>(LoadLE16(p));
}
// All units of a title, including any behind its terminator.
inline void DecodeValue(const unsigned char* p,
                        MyBookChar (&title)[kMyBookTitleUnits]) {
  for (int i = 0; i < kMyBookTitleUnits; ++i) {
    title[i] = static_cast<MyBookChar>(LoadLE16(p + 2 * i));
  }
}

inline void EncodeValue(std::int32_t v, unsigned char* p) {
  StoreLE32Signed(p, v);
}
inline void EncodeValue(std::uint32_t v, unsigned char* p) { StoreLE32(p, v); }
inline void EncodeValue(std::int64_t v, unsigned char* p) {
  StoreLE64(p, static_cast<std::uint64_t>(v));
}
inline void EncodeValue(MyBookChar v, unsigned char* p) {
  StoreLE16(p, static_cast<std::uint16_t>(v));
}
inline void EncodeValue(const MyBookChar (&title)[kMyBookTitleUnits],
                        unsigned char* p) {
  for (int i = 0; i < kMyBookTitleUnits; ++i) {
    StoreLE16(p + 2 * i, static_cast<std::uint16_t>(title[i]));
  }
}

// A record without lists, field by field.
template <class Record,
          class = std::enable_if_t<IsRecord<Record>::value &&
                                   HasFixedSize<Record>()>>
void DecodeValue(const unsigned char* p, Record& record) {
  VisitFields(record, [&p](const char*, auto& v) {
    DecodeValue(p, v);
    p += ImageSize<FieldType<decltype(v)>>();
  });
}

template <class Record,
          class = std::enable_if_t<IsRecord<Record>::value &&
                                   HasFixedSize<Record>()>>
void EncodeValue(const Record& record, unsigned char* p) {
  VisitFields(record, [&p](const char*, const auto& v) {
    EncodeValue(v, p);
    p += ImageSize<FieldType<decltype(v)>>();
  });
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_FIELD_CODEC_H_
