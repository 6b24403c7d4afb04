// The record region of a book image generated from a record tree: its length,
// and its bytes, field by field into any byte sink. The writer and the image
// builder share this one encoding.
#ifndef MYBOOK_IMAGE_RECORD_REGION_H_
#define MYBOOK_IMAGE_RECORD_REGION_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "book/MyBook.h"
#include "image/field_codec.h"
#include "image/image_layout.h"
#include "image/record_fields.h"
#include "image/sentence_codec.h"

namespace mybook {

// The length in bytes of the record region that `book` encodes to.
std::uint64_t RecordRegionSize(const tagBookInfo& book);

// The bytes any record, list or field of a tree takes in the record region.
template <class T>
std::uint64_t EncodedSize(const T& value);

template <class T>
std::uint64_t EncodedSize(const std::vector<T>& list) {
  if constexpr (HasFixedSize<T>()) {
    return kCountSize + static_cast<std::uint64_t>(list.size()) * ImageSize<T>();
  } else {
    std::uint64_t size = kCountSize;
    for (const T& element : list) size += EncodedSize(element);
    return size;
  }
}

// A record's fixed part, then what its lists hold.
template <class T>
std::uint64_t EncodedSize(const T& value) {
  if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
    std::uint64_t size = FixedImageSize<T>();
    VisitFields(value, [&size](const char*, const auto& field) {
      using F = FieldType<decltype(field)>;
      if constexpr (IsList<F>::value) size += EncodedSize(field) - kCountSize;
    });
    return size;
  } else {
    return ImageSize<T>();
  }
}


// True when `put_sentence` also takes `(sink, first, n)`, the `n` sentences
// at `first` at once; `T` is the type of a list's elements.
template <class PutSentence, class Sink, class T>
constexpr bool PutsSentenceRuns() {
  return std::is_invocable_v<PutSentence&, Sink&, const T*, std::size_t>;
}

// Writes the fields of records, as a visitor of their field lists, into
// `sink`. Every count is the size of its vector; every other field is
// written as it stands; each sentence goes through `put_sentence`.
template <class Sink, class PutSentence>
class RecordWriter {
 public:
  RecordWriter(Sink& sink, PutSentence& put_sentence)
      : sink_(sink), put_sentence_(put_sentence) {}

  template <class Value>
  void operator()(const char*, const Value& value) {
    Write(value);
  }

 private:
  void Write(const tagSentenceBinary& s) { put_sentence_(sink_, s); }

  // A put_sentence that takes sentences by the run gets a list in one call.
  template <class T>
  void Write(const std::vector<T>& list) {
    Write(static_cast<std::uint32_t>(list.size()));
    if constexpr (PutsSentenceRuns<PutSentence, Sink, T>()) {
      put_sentence_(sink_, list.data(), list.size());
    } else {
      for (const T& element : list) Write(element);
    }
  }

  template <class T>
  void Write(const T& value) {
    if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
      VisitFields(value, *this);
    } else {
      unsigned char bytes[ImageSize<T>()];
      EncodeValue(value, bytes);
      sink_.Put(bytes, sizeof bytes);
    }
  }

  Sink& sink_;
  PutSentence& put_sentence_;
};

// Writes the record region of `book` into `sink`, which has a member
// `void Put(const unsigned char* bytes, std::size_t n)`. Each sentence goes
// through `put_sentence(sink, sentence)`.
template <class Sink, class PutSentence>
void EncodeRecordRegion(const tagBookInfo& book, Sink& sink,
                        PutSentence put_sentence) {
  RecordWriter<Sink, PutSentence> writer(sink, put_sentence);
  VisitFields(book, writer);
}

// Puts the `n` sentences at `first` into `sink`: in one piece where memory
// holds their records one after the other (SentenceRecords), else each with
// `put_one(sink, sentence)`.
template <class Sink, class PutOne>
void PutSentenceRun(Sink& sink, const tagSentenceBinary* first, std::size_t n,
                    const PutOne& put_one) {
  if (const unsigned char* records = SentenceRecords(first, n)) {
    sink.Put(records, n * kSentenceSize);
  } else {
    for (std::size_t i = 0; i < n; ++i) put_one(sink, first[i]);
  }
}

// Puts a sentence encoded by EncodeSentence: the writers' put_sentence when
// nothing else is asked of it. A run of sentences whose memory holds their
// records goes in one piece.
struct PutEncodedSentence {
  template <class Sink>
  void operator()(Sink& sink, const tagSentenceBinary& s) const {
    unsigned char scratch[kSentenceSize];
    sink.Put(EncodeSentence(s, scratch), kSentenceSize);
  }
  template <class Sink>
  void operator()(Sink& sink, const tagSentenceBinary* first, std::size_t n) const {
    PutSentenceRun(sink, first, n, *this);
  }
};

// EncodeRecordRegion with every sentence encoded by EncodeSentence.
template <class Sink>
void EncodeRecordRegion(const tagBookInfo& book, Sink& sink) {
  EncodeRecordRegion(book, sink, PutEncodedSentence());
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_RECORD_REGION_H_
