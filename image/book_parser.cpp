// One forward pass over the record region, field by field as the field
// lists give them. Records are built in place in a working list of lessons,
// which joins the caller's tree only once the whole region has been read,
// so a refused image changes nothing.
#include "image/book_parser.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "image/field_codec.h"
#include "image/image_layout.h"
#include "image/image_reader.h"
#include "image/record_fields.h"

namespace mybook {

std::uint32_t DecodeSentence(const unsigned char* record,
                             tagSentenceBinary* s) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(s, record, kSentenceSize);  // the record is its image
  } else {
    DecodeValue(record, *s);
  }
  return kSentenceSize;
}

namespace {

// Reads the fields of a record as a visitor of its field list. After the
// first failed read the rest do nothing and ok() stays false.
class RecordReader {
 public:
  explicit RecordReader(ImageReader& r) : r_(r) {}

  bool ok() const { return ok_; }

  template <class Value>
  void operator()(const char*, Value& value) {
    if (ok_) ok_ = Read(value);
  }

  template <class Record>
  bool ReadRecord(Record& record) {
    VisitFields(record, *this);
    return ok_;
  }

 private:
  // A list of sentences is decoded straight from the image, in place.
  bool Read(std::vector<tagSentenceBinary>& list) {
    std::uint32_t count;
    if (!r_.ReadCount(kSentenceSize, &count)) return false;
    const unsigned char* p =
        r_.Take(static_cast<std::uint64_t>(count) * kSentenceSize);
    list.resize(count);
    for (tagSentenceBinary& s : list) p += DecodeSentence(p, &s);
    return true;
  }

  template <class T>
  bool Read(std::vector<T>& list) {
    std::uint32_t count;
    if (!r_.ReadCount(ImageSize<T>(), &count)) return false;
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!Read(list.emplace_back())) return false;
    }
    return true;
  }

  template <class T>
  bool Read(T& value) {
    if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
      return ReadRecord(value);
    } else {
      const unsigned char* p = r_.Take(ImageSize<T>());
      if (!p) return false;
      DecodeValue(p, value);
      return true;
    }
  }

  ImageReader& r_;
  bool ok_ = true;
};

}  // namespace

bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book) {
  ImageReader r(image, length);
  tagBookInfo read;  // the header's fields and the lessons read
  if (!RecordReader(r).ReadRecord(read)) return false;

  // Commit: the only allocation left is the room for the new lessons, made
  // before anything of `book` changes; the moves that follow cannot throw.
  static_assert(std::is_nothrow_move_assignable_v<tagBookInfo>,
                "the commit cannot fail half way");
  book->Lessons.reserve(book->Lessons.size() + read.Lessons.size());
  book->Lessons.insert(book->Lessons.end(),
                       std::make_move_iterator(read.Lessons.begin()),
                       std::make_move_iterator(read.Lessons.end()));
  read.Lessons.swap(book->Lessons);
  *book = std::move(read);
  return true;
}

}  // namespace mybook
