// The one description of every record of the book image: its fields in
// image order, each with its name and, through its type, its image size.
// Reading, skipping, sizing, writing, comparing, the report and the tool's
// JSON all walk these lists; adding a field to a record is adding it to the
// public struct and to its list here.
//
// A field's image size follows from its type: 32-bit integers take 4 bytes,
// a 64-bit one 8, a code unit 2, a title 2 per unit, a record the sum of its
// fields, and a list 4 for its count followed by its elements.
#ifndef MYBOOK_IMAGE_RECORD_FIELDS_H_
#define MYBOOK_IMAGE_RECORD_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "book/MyBook.h"

namespace mybook {

// One field of `Record`: its name (the record's member name) and member.
template <class Record, class T>
struct Field {
  using Type = T;
  const char* name;
  T Record::*member;
};

template <class Record, class T>
constexpr Field<Record, T> MakeField(const char* name, T Record::*member) {
  return {name, member};
}

// FieldList<R>::kFields: the fields of R in image order.
template <class Record>
struct FieldList;

template <>
struct FieldList<StringRef> {
  static constexpr auto kFields =
      std::make_tuple(MakeField("Offset", &StringRef::Offset),
                      MakeField("Extra", &StringRef::Extra));
};

template <>
struct FieldList<tagSentenceBinary> {
  using S = tagSentenceBinary;
  static constexpr auto kFields = std::make_tuple(
      MakeField("SentenceId", &S::SentenceId),
      MakeField("Interval", &S::Interval), MakeField("Role", &S::Role),
      MakeField("English", &S::English),
      MakeField("PartEnglish", &S::PartEnglish),
      MakeField("Chinese", &S::Chinese), MakeField("AsrBnf", &S::AsrBnf),
      MakeField("WaveFileName", &S::WaveFileName),
      MakeField("Reserve1", &S::Reserve1), MakeField("Reserve2", &S::Reserve2),
      MakeField("Reserve3", &S::Reserve3), MakeField("Reserve4", &S::Reserve4));
};

template <>
struct FieldList<tagDialogInfo> {
  static constexpr auto kFields =
      std::make_tuple(MakeField("DialogId", &tagDialogInfo::DialogId),
                      MakeField("Sentences", &tagDialogInfo::Sentences));
};

// A paragraph is a list of sentences; it has no record of its own.
template <>
struct FieldList<tagReadingArticleInfo> {
  using A = tagReadingArticleInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("ReadingArticleId", &A::ReadingArticleId),
      MakeField("ReadingTitleEn", &A::ReadingTitleEn),
      MakeField("Paragraphs", &A::Paragraphs));
};

template <>
struct FieldList<tagLessonInfo> {
  using L = tagLessonInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("LessonId", &L::LessonId), MakeField("LessonEn", &L::LessonEn),
      MakeField("LessonCn", &L::LessonCn), MakeField("Aux1", &L::Aux1),
      MakeField("Aux2", &L::Aux2), MakeField("Reserve1", &L::Reserve1),
      MakeField("Reserve2", &L::Reserve2), MakeField("Reserve3", &L::Reserve3),
      MakeField("Reserve4", &L::Reserve4),
      MakeField("KeySentences", &L::KeySentences),
      MakeField("Dialogs", &L::Dialogs),
      MakeField("FreeDialog", &L::FreeDialog),
      MakeField("ReadingArticles", &L::ReadingArticles));
};

template <>
struct FieldList<tagBookInfo> {
  using B = tagBookInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("BookId", &B::BookId), MakeField("BookName", &B::BookName),
      MakeField("Grade", &B::Grade), MakeField("Reserve1", &B::Reserve1),
      MakeField("Reserve2", &B::Reserve2), MakeField("Reserve3", &B::Reserve3),
      MakeField("Reserve4", &B::Reserve4), MakeField("Lessons", &B::Lessons));
};

// The type of a field as a visitor receives it: `FieldType<decltype(value)>`.
template <class Value>
using FieldType = std::remove_cv_t<std::remove_reference_t<Value>>;

template <class Record>
constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::decay_t<decltype(FieldList<Record>::kFields)>>;

// ---- Kinds and image sizes ----------------------------------------------

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {
  using Element = T;
};

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(FieldList<T>::kFields)>>
    : std::true_type {};

// A title: kMyBookTitleUnits code units held in the record.
template <class T>
constexpr bool kIsTitle =
    std::is_array_v<T> &&
    std::is_same_v<std::remove_extent_t<T>, MyBookChar>;

template <class T>
constexpr std::uint32_t ImageSize();

// The image size of every field of `Record` but its lists' elements: the
// whole record for one without lists, the fixed part otherwise.
template <class Record>
constexpr std::uint32_t FixedImageSize() {
  return std::apply(
      [](const auto&... field) {
        return (std::uint32_t{0} + ... +
                ImageSize<typename std::decay_t<decltype(field)>::Type>());
      },
      FieldList<Record>::kFields);
}

// The bytes a field or an element of type T takes in the image at least:
// a list counts as empty.
template <class T>
constexpr std::uint32_t ImageSize() {
  if constexpr (IsList<T>::value) {
    return 4;  // the count
  } else if constexpr (kIsTitle<T>) {
    return 2 * std::extent_v<T>;
  } else if constexpr (IsRecord<T>::value) {
    return FixedImageSize<T>();
  } else {
    static_assert(std::is_integral_v<T> || std::is_same_v<T, MyBookChar>,
                  "a field is a number, a code unit, a title, a record or a list");
    return sizeof(T);
  }
}

// True for a record whose image size is the same for every value: one
// without lists, directly or in its records.
template <class T>
constexpr bool HasFixedSize() {
  if constexpr (IsList<T>::value) {
    return false;
  } else if constexpr (IsRecord<T>::value) {
    return std::apply(
        [](const auto&... field) {
          return (true && ... &&
                  HasFixedSize<typename std::decay_t<decltype(field)>::Type>());
        },
        FieldList<T>::kFields);
  } else {
    return true;
  }
}

// Where the lists of `Record` begin, from its first byte: the image size of
// the fields in front of them. In every record the lists come last.
template <class Record>
constexpr std::uint32_t ListsAt() {
  std::uint32_t at = 0;
  bool in_lists = false;
  bool lists_last = true;
  auto add = [&](auto field) {
    using T = typename decltype(field)::Type;
    if (IsList<T>::value) {
      in_lists = true;
    } else {
      lists_last = lists_last && !in_lists;
      at += ImageSize<T>();
    }
  };
  std::apply([&](const auto&... field) { (add(field), ...); },
             FieldList<Record>::kFields);
  return lists_last ? at : 0xFFFFFFFFu;
}

// The image offset of the field `name` inside its record, for the checks
// below; 0xFFFFFFFF for a name the record does not have.
template <class Record>
constexpr std::uint32_t ImageOffsetOf(const char* name) {
  std::uint32_t at = 0;
  std::uint32_t found = 0xFFFFFFFFu;
  auto add = [&](auto field) {
    const char* a = field.name;
    const char* b = name;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b && found == 0xFFFFFFFFu) found = at;
    at += ImageSize<typename decltype(field)::Type>();
  };
  std::apply([&](const auto&... field) { (add(field), ...); },
             FieldList<Record>::kFields);
  return found;
}

// ---- Visiting -------------------------------------------------------------

// A packed record (the sentence and its string references) may sit at any
// address, so no reference is bound to its fields: each is copied out, and
// back when the visitor may change it.
template <class Record>
constexpr bool kIsPacked = alignof(Record) == 1;

template <class Record, class F, class Visitor>
void VisitField(Record& record, const F& field, Visitor& visit) {
  using Plain = std::remove_const_t<Record>;
  if constexpr (kIsPacked<Plain>) {
    typename F::Type value;
    std::memcpy(&value, &(record.*field.member), sizeof value);
    if constexpr (std::is_const_v<Record>) {
      visit(field.name, std::as_const(value));
    } else {
      visit(field.name, value);
      std::memcpy(&(record.*field.member), &value, sizeof value);
    }
  } else {
    visit(field.name, record.*field.member);
  }
}

// Calls `visit(name, value)` for each field of `record` (const or not) in
// image order; `value` is a (const) reference of the field's type.
template <class Record, class Visitor>
void VisitFields(Record& record, Visitor&& visit) {
  std::apply(
      [&](const auto&... field) { (VisitField(record, field, visit), ...); },
      FieldList<std::remove_const_t<Record>>::kFields);
}

// VisitFields for the fields of type T alone; the others are not touched.
template <class T, class Record, class Visitor>
void VisitFieldsOfType(Record& record, Visitor&& visit) {
  auto one = [&](const auto& field) {
    if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type,
                                 T>) {
      VisitField(record, field, visit);
    }
  };
  std::apply([&](const auto&... field) { (one(field), ...); },
             FieldList<std::remove_const_t<Record>>::kFields);
}

// Calls `visit(name, a_value, b_value)` for each field of the records `a`
// and `b` of one type, in image order.
template <class Record, class Visitor>
void VisitFieldPairs(const Record& a, const Record& b, Visitor&& visit) {
  static_assert(!kIsPacked<Record>, "packed records are compared whole");
  std::apply(
      [&](const auto&... field) {
        (visit(field.name, a.*field.member, b.*field.member), ...);
      },
      FieldList<Record>::kFields);
}

// ---- The lists against the public structs ---------------------------------

// A packed record is its image: its fields fill it exactly.
static_assert(FixedImageSize<StringRef>() == sizeof(StringRef),
              "StringRef and its field list disagree");
static_assert(FixedImageSize<tagSentenceBinary>() == sizeof(tagSentenceBinary),
              "tagSentenceBinary and its field list disagree");
static_assert(HasFixedSize<tagSentenceBinary>(), "a sentence has no lists");

// The sentence is decoded and encoded by copying it whole on little-endian
// hosts, which holds only while every field sits at its image offset.
#define MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(f)                          \
  static_assert(ImageOffsetOf<tagSentenceBinary>(#f) ==                   \
                    offsetof(tagSentenceBinary, f),                       \
                "tagSentenceBinary::" #f " is not at its image offset")
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(SentenceId);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Interval);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Role);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(English);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(PartEnglish);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Chinese);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(AsrBnf);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(WaveFileName);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Reserve1);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Reserve2);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Reserve3);
MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET(Reserve4);
#undef MYBOOK_SENTENCE_FIELD_AT_IMAGE_OFFSET
static_assert(ImageOffsetOf<StringRef>("Extra") == offsetof(StringRef, Extra),
              "StringRef::Extra is not at its image offset");

}  // namespace mybook

#endif  // MYBOOK_IMAGE_RECORD_FIELDS_H_
