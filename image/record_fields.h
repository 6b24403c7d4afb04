// The one description of every record of the book image: its fields in
// image order, each with its name and, through its type, its image size.
// Reading, skipping, sizing, writing, comparing, the report and the tool's
// JSON, info, view, page and diff all walk these lists, and each field says
// beside it how every view that shows its record shows it; adding a field
// to a record is adding it to the public struct and to its list here. The
// copies kept by hand outside the code (the C interface's field codes, the
// format's documents, the second reader and the picture) are held to these
// lists by tests/field_copies_test.py, which names each one that disagrees.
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

#include "book/records.h"

namespace mybook {

// ---- How each view shows a field -----------------------------------------
//
// Beside every field stands, for each view that shows its record, how that
// view shows it: the text report (Report, or SentenceReport for a
// sentence), booktool's info (Info), its view (View) and its page (Page, or
// Column for a sentence). A view reads a field's descriptor with Shown<>,
// which does not compile for a field that lacks it; what a view writes by
// hand (the headings) is checked against the list by the view's own
// static_asserts. Labels are ASCII.
namespace show {

// The report: a line `label:value` in the record's block, or none. The label
// is the field's name unless given.
struct Report {
  bool shown;
  const char* label;
};
constexpr Report kReportLine{true, nullptr};
constexpr Report kReportNone{false, nullptr};  // a list has a section instead
constexpr Report ReportAs(const char* label) { return {true, label}; }

// The sentence blocks of the report, by section.
enum SentenceBlocks : unsigned {
  kKeyBlock = 1,
  kDialogBlock = 2,
  kFreeDialogBlock = 4,
  kReadingBlock = 8,
  kEveryBlock = 15,
};

// A sentence's report line: its place among the sentence's lines (from 1;
// 0 for none), the blocks that print it, and its label (the field's name
// unless given). A string's line shows the pool string it refers to.
struct SentenceReport {
  int place;
  unsigned blocks;
  const char* label;
};
constexpr SentenceReport kSentenceReportNone{0, 0, nullptr};

// booktool info: the label of the field's line, or null for none; fields of
// one label share its line.
struct Info {
  const char* label;
};
constexpr Info kInfoNone{nullptr};

// booktool view: in the heading line of the record's block (written by the
// view), on a line of its own, on one only with --all, or not at all.
// Numbers of one label share its line.
struct View {
  enum Where { kNone, kHeading, kLine, kAll };
  Where where;
  const char* label;
};
constexpr View kViewNone{View::kNone, nullptr};
constexpr View kViewHeading{View::kHeading, nullptr};
constexpr View ViewLine(const char* label) { return {View::kLine, label}; }
constexpr View ViewAll(const char* label) { return {View::kAll, label}; }

// booktool page: in the heading of the record's section (written by the
// page), in the section's list of fields under the field's name, or not at
// all.
struct Page {
  enum Where { kNone, kHeading, kItem };
  Where where;
};
constexpr Page kPageNone{Page::kNone};
constexpr Page kPageHeading{Page::kHeading};
constexpr Page kPageItem{Page::kItem};

// booktool page, a sentence: a column of the sentence tables (place from 1,
// 0 for none), with its head, class, width and the language of its text; a
// folded column shows a non-empty string under a <details> of that summary.
struct Column {
  int place;
  const char* head;
  const char* css_class;
  const char* width;
  const char* lang;     // null: none given
  const char* folded;   // null: shown open
};
constexpr Column kColumnNone{0, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace show

// One field of `Record`: its name (the record's member name), its member
// and how each view shows it.
template <class Record, class T, class... Views>
struct Field {
  using Type = T;
  const char* name;
  T Record::*member;
  std::tuple<Views...> views;
};

template <class Record, class T, class... Views>
constexpr Field<Record, T, Views...> MakeField(const char* name,
                                               T Record::*member,
                                               Views... views) {
  return {name, member, std::tuple<Views...>(views...)};
}

// FieldList<R>::kFields: the fields of R in image order. Each field of the
// header and of a lesson says how the report, info, view and page show it;
// of a dialog and an article, the report, view and page; of a sentence, its
// report line, view and column. StringRef's carry none: the views show a
// reference as its string.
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
  static constexpr unsigned kNumbered = show::kKeyBlock | show::kDialogBlock;
  static constexpr unsigned kSpoken =
      show::kDialogBlock | show::kFreeDialogBlock;
  static constexpr auto kFields = std::make_tuple(
      MakeField("SentenceId", &S::SentenceId,
                show::SentenceReport{1, kNumbered, nullptr}, show::kViewHeading,
                show::Column{1, "Id", "id", "6rem", nullptr, nullptr}),
      MakeField("Interval", &S::Interval,
                show::SentenceReport{3, kNumbered, nullptr}, show::kViewHeading,
                show::kColumnNone),
      MakeField("Role", &S::Role, show::SentenceReport{2, kSpoken, nullptr},
                show::kViewHeading,
                show::Column{2, "Role", "role", "4.5rem", nullptr, nullptr}),
      MakeField("English", &S::English,
                show::SentenceReport{8, show::kEveryBlock, "English sentence"},
                show::ViewLine("English"),
                show::Column{3, "English", "en", "29%", "en", nullptr}),
      MakeField("PartEnglish", &S::PartEnglish,
                show::SentenceReport{10, show::kKeyBlock, "PartEnglish sentence"},
                show::ViewLine("Part English"),
                show::Column{5, "Part English", "part", "14%", "en", nullptr}),
      MakeField("Chinese", &S::Chinese,
                show::SentenceReport{9, show::kEveryBlock, "Chinese sentence"},
                show::ViewLine("Chinese"),
                show::Column{4, "Chinese", "cn", "29%", "zh-CN", nullptr}),
      MakeField("AsrBnf", &S::AsrBnf,
                show::SentenceReport{11, show::kEveryBlock, "AsrBnf sentence"},
                show::ViewAll("ASR grammar"),
                show::Column{7, "ASR", "asr", "7rem", nullptr, "grammar"}),
      MakeField("WaveFileName", &S::WaveFileName,
                show::SentenceReport{12, show::kEveryBlock, nullptr},
                show::ViewLine("Wave file"),
                show::Column{6, "Wave file", "wave", "8rem", nullptr, nullptr}),
      MakeField("Reserve1", &S::Reserve1,
                show::SentenceReport{4, kNumbered, nullptr},
                show::ViewAll("Reserved"), show::kColumnNone),
      MakeField("Reserve2", &S::Reserve2,
                show::SentenceReport{5, kNumbered, nullptr},
                show::ViewAll("Reserved"), show::kColumnNone),
      MakeField("Reserve3", &S::Reserve3,
                show::SentenceReport{6, kNumbered, nullptr},
                show::ViewAll("Reserved"), show::kColumnNone),
      MakeField("Reserve4", &S::Reserve4,
                show::SentenceReport{7, kNumbered, nullptr},
                show::ViewAll("Reserved"), show::kColumnNone));
};

template <>
struct FieldList<tagDialogInfo> {
  using D = tagDialogInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("DialogId", &D::DialogId, show::kReportLine,
                show::kViewHeading, show::kPageHeading),
      MakeField("Sentences", &D::Sentences, show::kReportNone,
                show::kViewNone, show::kPageNone));
};

// A paragraph is a list of sentences; it has no record of its own.
template <>
struct FieldList<tagReadingArticleInfo> {
  using A = tagReadingArticleInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("ReadingArticleId", &A::ReadingArticleId, show::kReportLine,
                show::kViewHeading, show::kPageHeading),
      MakeField("ReadingTitleEn", &A::ReadingTitleEn, show::kReportLine,
                show::kViewHeading, show::kPageHeading),
      MakeField("Paragraphs", &A::Paragraphs, show::kReportNone,
                show::kViewNone, show::kPageNone));
};

template <>
struct FieldList<tagLessonInfo> {
  using L = tagLessonInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("LessonId", &L::LessonId, show::kReportLine,
                show::Info{"Lesson identifier"}, show::kViewHeading,
                show::kPageItem),
      MakeField("LessonEn", &L::LessonEn, show::kReportLine,
                show::Info{"English title"}, show::kViewHeading,
                show::kPageHeading),
      MakeField("LessonCn", &L::LessonCn, show::kReportLine,
                show::Info{"Chinese title"}, show::ViewLine("Chinese title"),
                show::kPageHeading),
      MakeField("Aux1", &L::Aux1, show::kReportNone, show::kInfoNone,
                show::kViewNone, show::kPageItem),
      MakeField("Aux2", &L::Aux2, show::kReportNone, show::kInfoNone,
                show::kViewNone, show::kPageItem),
      MakeField("Reserve1", &L::Reserve1, show::kReportLine, show::kInfoNone,
                show::ViewAll("Reserved"), show::kPageItem),
      MakeField("Reserve2", &L::Reserve2, show::kReportLine, show::kInfoNone,
                show::ViewAll("Reserved"), show::kPageItem),
      MakeField("Reserve3", &L::Reserve3, show::kReportLine, show::kInfoNone,
                show::ViewAll("Reserved"), show::kPageItem),
      MakeField("Reserve4", &L::Reserve4, show::kReportLine, show::kInfoNone,
                show::ViewAll("Reserved"), show::kPageItem),
      MakeField("KeySentences", &L::KeySentences, show::kReportNone,
                show::kInfoNone, show::kViewNone, show::kPageNone),
      MakeField("Dialogs", &L::Dialogs, show::kReportNone, show::kInfoNone,
                show::kViewNone, show::kPageNone),
      MakeField("FreeDialog", &L::FreeDialog, show::kReportNone,
                show::kInfoNone, show::kViewNone, show::kPageNone),
      MakeField("ReadingArticles", &L::ReadingArticles, show::kReportNone,
                show::kInfoNone, show::kViewNone, show::kPageNone));
};

template <>
struct FieldList<tagBookInfo> {
  using B = tagBookInfo;
  static constexpr auto kFields = std::make_tuple(
      MakeField("BookId", &B::BookId, show::kReportLine,
                show::Info{"Book identifier"}, show::kViewHeading,
                show::kPageItem),
      MakeField("BookName", &B::BookName, show::kReportLine,
                show::Info{"Book name"}, show::kViewHeading,
                show::kPageHeading),
      MakeField("Grade", &B::Grade, show::kReportLine, show::Info{"Grade"},
                show::ViewLine("Grade"), show::kPageItem),
      MakeField("Reserve1", &B::Reserve1, show::kReportLine,
                show::Info{"Reserved"}, show::ViewAll("Reserved"),
                show::kPageItem),
      MakeField("Reserve2", &B::Reserve2, show::kReportLine,
                show::Info{"Reserved"}, show::ViewAll("Reserved"),
                show::kPageItem),
      MakeField("Reserve3", &B::Reserve3, show::kReportLine,
                show::Info{"Reserved"}, show::ViewAll("Reserved"),
                show::kPageItem),
      MakeField("Reserve4", &B::Reserve4, show::kReportLine,
                show::Info{"Reserved"}, show::ViewAll("Reserved"),
                show::kPageItem),
      MakeField("Lessons", &B::Lessons, show::kReportNone, show::kInfoNone,
                show::kViewNone, show::kPageNone));
};

// The type of a field as a visitor receives it: `FieldType<decltype(value)>`.
template <class Value>
using FieldType = std::remove_cv_t<std::remove_reference_t<Value>>;

template <class Record>
constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::decay_t<decltype(FieldList<Record>::kFields)>>;

// Field I of Record's list, usable in constant expressions.
template <class Record, std::size_t I>
constexpr const auto& kFieldAt = std::get<I>(FieldList<Record>::kFields);

template <class Member>
struct MemberPointer;
template <class Record, class T>
struct MemberPointer<T Record::*> {
  using RecordType = Record;
  using Type = T;
};

template <class Record, class T, std::size_t... I>
constexpr const char* NameOf(T Record::*member, std::index_sequence<I...>) {
  const char* name = nullptr;
  auto one = [&](const auto& field) {
    if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type,
                                 T>) {
      if (field.member == member) name = field.name;
    }
  };
  (one(kFieldAt<Record, I>), ...);
  return name;
}

template <auto kMember>
struct MemberName {
  using Record = typename MemberPointer<decltype(kMember)>::RecordType;
  static constexpr const char* kName =
      NameOf(kMember, std::make_index_sequence<kFieldCount<Record>>());
  static_assert(kName != nullptr, "the member is not in its record's list");
};

// The name the field list gives a member: kNameOf<&tagLessonInfo::Dialogs>.
template <auto kMember>
constexpr const char* kNameOf = MemberName<kMember>::kName;

template <class Descriptor, class F>
struct HasView;
template <class Descriptor, class Record, class T, class... Views>
struct HasView<Descriptor, Field<Record, T, Views...>>
    : std::disjunction<std::is_same<Descriptor, Views>...> {};

// How field I of Record is shown by the view whose descriptor is
// `Descriptor`.
template <class Descriptor, class Record, std::size_t I>
constexpr Descriptor Shown() {
  using F = std::decay_t<decltype(kFieldAt<Record, I>)>;
  static_assert(HasView<Descriptor, F>::value,
                "a field of this record does not say how this view shows it");
  return std::get<Descriptor>(kFieldAt<Record, I>.views);
}

constexpr bool SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// True when the fields of Record that `pick(index)` picks are `names`, in
// list order: a view checks the fields it writes by hand with it.
template <class Record, std::size_t N, class Pick, std::size_t... I>
constexpr bool PickedFieldsAre(const char* const (&names)[N], Pick pick,
                               std::index_sequence<I...>) {
  const char* picked[sizeof...(I) + 1] = {};
  std::size_t count = 0;
  ((pick(std::integral_constant<std::size_t, I>())
        ? void(picked[count++] = kFieldAt<Record, I>.name)
        : void()),
   ...);
  if (count != N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (!SameText(picked[i], names[i])) return false;
  }
  return true;
}

template <class Record, std::size_t N, class Pick>
constexpr bool PickedFieldsAre(const char* const (&names)[N], Pick pick) {
  return PickedFieldsAre<Record>(names, pick,
                                 std::make_index_sequence<kFieldCount<Record>>());
}

// True when the fields of Record whose `Descriptor` has `where` kWhere are
// `names`, in list order: a view checks the heading it writes by hand with
// it.
template <class Descriptor, class Record, auto kWhere, std::size_t N>
constexpr bool FieldsShownAre(const char* const (&names)[N]) {
  return PickedFieldsAre<Record>(names, [](auto i) {
    return Shown<Descriptor, Record, decltype(i)::value>().where == kWhere;
  });
}

// The indexes of Record's fields ordered by `place(index)`, those of place 0
// (not shown) left out; the result's `count` says how many are shown.
template <std::size_t N>
struct FieldOrder {
  std::size_t index[N > 0 ? N : 1];
  std::size_t count;
};

template <class Record, class Place, std::size_t... I>
constexpr FieldOrder<sizeof...(I)> OrderBy(Place place,
                                           std::index_sequence<I...>) {
  constexpr std::size_t kN = sizeof...(I);
  const int places[kN > 0 ? kN : 1] = {
      place(std::integral_constant<std::size_t, I>())...};
  FieldOrder<kN> order{};
  for (std::size_t i = 0; i < kN; ++i) {
    if (places[i] == 0) continue;
    std::size_t at = order.count++;
    while (at > 0 && places[order.index[at - 1]] > places[i]) {
      order.index[at] = order.index[at - 1];
      --at;
    }
    order.index[at] = i;
  }
  return order;
}

template <class Record, class Place>
constexpr FieldOrder<kFieldCount<Record>> OrderBy(Place place) {
  return OrderBy<Record>(place,
                         std::make_index_sequence<kFieldCount<Record>>());
}

// True when the places `place(index)` gives Record's fields are 1, 2, ...,
// each once, with 0 for the fields not shown.
template <class Record, class Place, std::size_t... I>
constexpr bool PlacesRunFromOne(Place place, std::index_sequence<I...>) {
  const int places[sizeof...(I) + 1] = {
      place(std::integral_constant<std::size_t, I>())...};
  int shown = 0;
  for (std::size_t i = 0; i < sizeof...(I); ++i) shown += places[i] != 0;
  for (int want = 1; want <= shown; ++want) {
    int found = 0;
    for (std::size_t i = 0; i < sizeof...(I); ++i) found += places[i] == want;
    if (found != 1) return false;
  }
  return true;
}

template <class Record, class Place>
constexpr bool PlacesRunFromOne(Place place) {
  return PlacesRunFromOne<Record>(
      place, std::make_index_sequence<kFieldCount<Record>>());
}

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
    if (SameText(field.name, name) && found == 0xFFFFFFFFu) found = at;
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
