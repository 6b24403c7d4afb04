// One forward pass over the record region, field by field as the field
// lists give them. Records are built in place in a working list of lessons,
// which joins the caller's tree only once the whole region has been read,
// so a refused image changes nothing.
#include "image/book_parser.h"

#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "image/field_codec.h"
#include "image/image_layout.h"
#include "image/image_reader.h"
#include "image/record_fields.h"
#include "image/tree_wipe.h"

namespace mybook {

namespace {

// Keeps no trace: Load's parse pays nothing for the tools' messages.
struct NoTrace {
  static constexpr bool kFollowShortLists = false;
  void Field(const char*) {}
  void Enter(std::uint32_t) {}
  void Leave() {}
  void Fail(const ImageReader&, std::uint64_t) {}
  void FailCount(ImageReader, std::uint32_t, bool) {}
};

// Follows the parse through the records and fills a ParseFault at the
// first field that does not fit.
class FaultTrace {
 public:
  // A list whose count promises more than the image holds is still read,
  // element by element, so that the fault named is the innermost one.
  static constexpr bool kFollowShortLists = true;

  explicit FaultTrace(ParseFault* fault) : fault_(fault) {}

  void Field(const char* name) { field_ = name; }
  // Element `index` of the list named by the current field.
  void Enter(std::uint32_t index) {
    fault_->place.push_back({field_, index});
    field_ = "";
  }
  void Leave() {
    field_ = fault_->place.back().list;
    fault_->place.pop_back();
  }
  void Fail(const ImageReader& r, std::uint64_t needed) {
    fault_->field = field_;
    fault_->kind = ParseFault::kValue;
    fault_->offset = r.position();
    fault_->needed = needed;
  }
  // A list count that could not be read, or whose elements of at least
  // `element_size` bytes each run past the end.
  void FailCount(ImageReader r, std::uint32_t element_size, bool exact) {
    Fail(r, 4);
    std::uint32_t count;
    if (!r.ReadU32(&count)) {
      fault_->kind = ParseFault::kCount;
      return;
    }
    fault_->kind = ParseFault::kElements;
    fault_->count = count;
    fault_->exact = exact;
    fault_->offset = r.position();
    fault_->needed = static_cast<std::uint64_t>(count) * element_size;
  }

 private:
  ParseFault* fault_;
  const char* field_ = "";
};

// Reads the fields of a record as a visitor of its field list. After the
// first failed read the rest do nothing and ok() stays false; `trace` hears
// of every field and list element and of the failure.
template <class Trace>
class RecordReader {
 public:
  RecordReader(ImageReader& r, Trace& trace) : r_(r), trace_(trace) {}

  bool ok() const { return ok_; }

  template <class Value>
  void operator()(const char* name, Value& value) {
    if (!ok_) return;
    trace_.Field(name);
    ok_ = Read(value);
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
    if (!r_.ReadCount(kSentenceSize, &count)) {
      trace_.FailCount(r_, kSentenceSize, true);
      return false;
    }
    const unsigned char* p =
        r_.Take(static_cast<std::uint64_t>(count) * kSentenceSize);
    list.resize(count);
    for (tagSentenceBinary& s : list) p += DecodeSentence(p, &s);
    return true;
  }

  template <class T>
  bool Read(std::vector<T>& list) {
    std::uint32_t count;
    if (r_.ReadCount(ImageSize<T>(), &count)) {
      list.reserve(count);
    } else if (!Trace::kFollowShortLists || !r_.ReadU32(&count)) {
      trace_.FailCount(r_, ImageSize<T>(), false);
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      trace_.Enter(i);
      if (!Read(list.emplace_back())) return false;
      trace_.Leave();
    }
    return true;
  }

  template <class T>
  bool Read(T& value) {
    if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
      return ReadRecord(value);
    } else {
      const unsigned char* p = r_.Take(ImageSize<T>());
      if (!p) {
        trace_.Fail(r_, ImageSize<T>());
        return false;
      }
      DecodeValue(p, value);
      return true;
    }
  }

  ImageReader& r_;
  Trace& trace_;
  bool ok_ = true;
};

template <class Trace>
bool Parse(const unsigned char* image, std::uint32_t length,
           tagBookInfo* book, Trace& trace) {
  ImageReader r(image, length);
  tagBookInfo read;  // the header's fields and the lessons read
  if (!RecordReader<Trace>(r, trace).ReadRecord(read)) {
    WipeTitles(read);  // text of the image, which may be a decrypted one
    return false;
  }

  // Commit: the only allocation left is the room for all the lessons, made
  // before anything of `book` changes; the moves that follow cannot throw.
  // A moved-from lesson keeps a copy of its titles, which are wiped before
  // its list is released.
  static_assert(std::is_nothrow_move_assignable_v<tagBookInfo>,
                "the commit cannot fail half way");
  if (book->Lessons.empty()) {  // nothing to keep: the new list is the list
    *book = std::move(read);
    return true;
  }
  std::vector<tagLessonInfo> all;
  all.reserve(book->Lessons.size() + read.Lessons.size());
  for (std::vector<tagLessonInfo>* lessons : {&book->Lessons, &read.Lessons}) {
    all.insert(all.end(), std::make_move_iterator(lessons->begin()),
               std::make_move_iterator(lessons->end()));
    WipeTitles(*lessons);
  }
  read.Lessons = std::move(all);
  *book = std::move(read);
  return true;
}

}  // namespace

bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book) {
  NoTrace trace;
  return Parse(image, length, book, trace);
}

bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book, ParseFault* fault) {
  *fault = ParseFault();
  FaultTrace trace(fault);
  return Parse(image, length, book, trace);
}

}  // namespace mybook
