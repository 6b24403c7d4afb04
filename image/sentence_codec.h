// The 66-byte sentence record, encoded and decoded. On a little-endian host
// the in-memory record is its image byte for byte (the layout is pinned in
// book/MyBook.h), so both are one copy; elsewhere each field is converted.
// Inline: the parser and the writer run them once per sentence.
#ifndef MYBOOK_IMAGE_SENTENCE_CODEC_H_
#define MYBOOK_IMAGE_SENTENCE_CODEC_H_

#include <cstdint>
#include <cstring>

#include "book/MyBook.h"
#include "image/field_codec.h"
#include "image/image_layout.h"

namespace mybook {

// Encodes `s` into the kSentenceSize bytes at `out`.
inline void EncodeSentence(const tagSentenceBinary& s, unsigned char* out) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(out, &s, kSentenceSize);
  } else {
    EncodeValue(s, out);
  }
}

// Decodes the record at `record` into `*s`; returns the bytes consumed
// (always kSentenceSize).
inline std::uint32_t DecodeSentence(const unsigned char* record,
                                    tagSentenceBinary* s) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(s, record, kSentenceSize);
  } else {
    DecodeValue(record, *s);
  }
  return kSentenceSize;
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_SENTENCE_CODEC_H_
