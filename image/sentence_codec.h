// The 66-byte sentence record, encoded and decoded. On a little-endian host
// the in-memory record is its image byte for byte (the layout is pinned in
// book/records.h), so encoding needs no copy and decoding is one; elsewhere
// each field is converted. Inline: the parser and the writer run them once
// per sentence.
#ifndef MYBOOK_IMAGE_SENTENCE_CODEC_H_
#define MYBOOK_IMAGE_SENTENCE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "book/records.h"
#include "image/field_codec.h"
#include "image/image_layout.h"

namespace mybook {

// The kSentenceSize bytes of the record of `s`: `s` itself on a
// little-endian host, else its fields encoded into the kSentenceSize bytes
// at `scratch`. Written out at once, a copy would be read back while its
// stores are still on their way to the cache, and wait for them.
inline const unsigned char* EncodeSentence(const tagSentenceBinary& s,
                                           unsigned char* scratch) {
  if constexpr (kHostIsLittleEndian) {
    return reinterpret_cast<const unsigned char*>(&s);
  } else {
    EncodeValue(s, scratch);
    return scratch;
  }
}

// The records of the `n` sentences at `first`, one after the other, where
// memory holds them so: on a little-endian host, where each sentence is its
// record. Null elsewhere, and for no sentences.
inline const unsigned char* SentenceRecords(const tagSentenceBinary* first,
                                            std::size_t n) {
  if constexpr (kHostIsLittleEndian) {
    return n == 0 ? nullptr : reinterpret_cast<const unsigned char*>(first);
  } else {
    return nullptr;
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
