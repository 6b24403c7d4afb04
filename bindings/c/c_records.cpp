// The records and fields behind the C interface's indexes and field codes.
// A field's code follows from the field lists: a record's numbers count up
// from its kind's first code in list order (a reference's offset, then its
// Extra), its titles from that code plus 0x80. include/mybook.h writes each
// code out, and field_copies_test holds those values to the lists.
#include "bindings/c/c_records.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "image/record_fields.h"

namespace mybook::c_api {

namespace {

// The one place where an index meets a list, so every lookup gets its range check here. The
// pointer aims into the vector and is good only until that list is resized.
template <class T>
mybook_status At(std::vector<T>& list, std::uint32_t index, T** out) {
  // An empty list refuses even index 0, and a list of 3 accepts 0 to 2. The index is unsigned, so
  // there is no lower bound to test.
  if (index >= list.size()) return MYBOOK_E_RANGE;
  *out = &list[index];
  return MYBOOK_OK;
}

// The first code of each record kind (include/mybook.h); a record's titles
// start kTitleCodes above it.
template <class Record>
struct FirstCode;
template <>
struct FirstCode<tagBookInfo> : std::integral_constant<int, MYBOOK_BOOK_ID> {};
template <>
struct FirstCode<tagLessonInfo> : std::integral_constant<int, MYBOOK_LESSON_ID> {};
template <>
struct FirstCode<tagDialogInfo> : std::integral_constant<int, MYBOOK_DIALOG_ID> {};
template <>
struct FirstCode<tagReadingArticleInfo> : std::integral_constant<int, MYBOOK_ARTICLE_ID> {};
template <>
struct FirstCode<tagSentenceBinary> : std::integral_constant<int, MYBOOK_SENTENCE_ID> {};
constexpr int kTitleCodes = 0x80;

// Calls `visit(code, number, name)` for each number of `record` in list
// order, `code` counting up from `*code`; `number` names the field's bytes
// in place (a packed record's are not aligned, so none is named by a
// reference of its type), `name` is its field-list name. A record-typed
// field (a reference) gives its own numbers in turn, its offset, then its
// Extra, with a null name: the editor sets no part of a reference. Stops,
// returning true, when `visit` does.
template <class Record, class Visitor>
bool VisitNumbers(Record& record, int* code, Visitor& visit, bool in_ref = false) {
  bool found = false;
  auto one = [&](const auto& field) {
    using T = typename std::decay_t<decltype(field)>::Type;
    if constexpr (!IsList<T>::value && !kIsTitle<T>) {
      if (found) return;
      unsigned char* const at = reinterpret_cast<unsigned char*>(&(record.*field.member));
      if constexpr (IsRecord<T>::value) {
        found = VisitNumbers(*reinterpret_cast<T*>(at), code, visit, true);
      } else {
        static_assert(std::is_integral_v<T>, "a field with a code is a number");
        found = visit((*code)++, NumberField{at, sizeof(T), std::is_signed_v<T>},
                      in_ref ? nullptr : field.name);
      }
    }
  };
  std::apply([&](const auto&... field) { (one(field), ...); }, FieldList<Record>::kFields);
  return found;
}

template <class Record>
bool NumberInList(Record& record, mybook_field field, NumberField* out, const char** name) {
  int code = FirstCode<Record>::value;
  auto pick = [&](int c, const NumberField& number, const char* n) {
    if (c != field) return false;
    *out = number;
    if (name) *name = n;
    return true;
  };
  return VisitNumbers(record, &code, pick);
}

// True when `field` is one of Record's title codes.
template <class Record>
constexpr bool IsTitleCode(mybook_field field) {
  int titles = 0;
  std::apply(
      [&](const auto&... f) {
        ((titles += kIsTitle<typename std::decay_t<decltype(f)>::Type>), ...);
      },
      FieldList<Record>::kFields);
  const int first = FirstCode<Record>::value + kTitleCodes;
  return field >= first && field < first + titles;
}

// The title `field` names in `record`, one of its title codes, and its
// field-list name.
template <class Record>
MyBookChar* TitleInList(Record& record, mybook_field field, const char** name) {
  MyBookChar* title = nullptr;
  int code = FirstCode<Record>::value + kTitleCodes;
  auto one = [&](const auto& f) {
    if constexpr (kIsTitle<typename std::decay_t<decltype(f)>::Type>) {
      if (code++ == field) {
        title = record.*f.member;
        if (name) *name = f.name;
      }
    }
  };
  std::apply([&](const auto&... f) { (one(f), ...); }, FieldList<Record>::kFields);
  return title;
}

}  // namespace

mybook_status FindLesson(mybook_book* book, std::uint32_t lesson, tagLessonInfo** out) {
  return At(book->tree().Lessons, lesson, out);
}

mybook_status FindDialog(mybook_book* book, std::uint32_t lesson, std::uint32_t dialog,
                         tagDialogInfo** out) {
  // `l` is set only when the lesson is found, so the status decides whether its list may be
  // touched. FindArticle follows the same pattern.
  tagLessonInfo* l = nullptr;
  const mybook_status status = FindLesson(book, lesson, &l);
  return status != MYBOOK_OK ? status : At(l->Dialogs, dialog, out);
}

mybook_status FindArticle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                          tagReadingArticleInfo** out) {
  tagLessonInfo* l = nullptr;
  const mybook_status status = FindLesson(book, lesson, &l);
  return status != MYBOOK_OK ? status : At(l->ReadingArticles, article, out);
}

// Brings four differently nested places down to one kind of list, so that FindSentence and the
// sentence count need not know about sections.
mybook_status FindSentenceList(mybook_book* book, std::uint32_t lesson,
                               mybook_section section, std::uint32_t item,
                               std::uint32_t paragraph, SentenceList** out) {
  // Tested before the lesson, so an unknown section is MYBOOK_E_INVALID even when the lesson index
  // is out of range too. It also leaves MYBOOK_READING as the only value that can reach the
  // default case below.
  if (section < MYBOOK_KEY_SENTENCES || section > MYBOOK_READING) return MYBOOK_E_INVALID;
  tagLessonInfo* l = nullptr;
  mybook_status status = FindLesson(book, lesson, &l);
  if (status != MYBOOK_OK) return status;
  switch (section) {
    case MYBOOK_KEY_SENTENCES:
      *out = &l->KeySentences;
      return MYBOOK_OK;
    case MYBOOK_FREE_DIALOG:
      *out = &l->FreeDialog;
      return MYBOOK_OK;
    // Here `item` is the dialog. `*out` is set only once the dialog is found, since `d` is null
    // otherwise.
    case MYBOOK_DIALOGS: {
      tagDialogInfo* d = nullptr;
      status = At(l->Dialogs, item, &d);
      if (status == MYBOOK_OK) *out = &d->Sentences;
      return status;
    }
    // Reading goes one level deeper: `item` picks the article and `paragraph` the list of
    // sentences in it. With item 1 and paragraph 0 the result is the first paragraph of the second
    // article.
    default: {
      tagReadingArticleInfo* a = nullptr;
      status = At(l->ReadingArticles, item, &a);
      return status != MYBOOK_OK ? status : At(a->Paragraphs, paragraph, out);
    }
  }
}

mybook_status FindSentence(mybook_book* book, std::uint32_t lesson, mybook_section section,
                           std::uint32_t item, std::uint32_t paragraph,
                           std::uint32_t sentence, tagSentenceBinary** out) {
  SentenceList* list = nullptr;
  const mybook_status status = FindSentenceList(book, lesson, section, item, paragraph, &list);
  return status != MYBOOK_OK ? status : At(*list, sentence, out);
}

bool NumberOf(tagBookInfo& r, mybook_field field, NumberField* out, const char** name) {
  return NumberInList(r, field, out, name);
}

bool NumberOf(tagLessonInfo& r, mybook_field field, NumberField* out, const char** name) {
  return NumberInList(r, field, out, name);
}

bool NumberOf(tagDialogInfo& r, mybook_field field, NumberField* out, const char** name) {
  return NumberInList(r, field, out, name);
}

bool NumberOf(tagReadingArticleInfo& r, mybook_field field, NumberField* out, const char** name) {
  return NumberInList(r, field, out, name);
}

bool NumberOf(tagSentenceBinary& r, mybook_field field, NumberField* out, const char** name) {
  return NumberInList(r, field, out, name);
}

// Copies the bytes with memcpy because a sentence's fields may be misaligned. The result is wide
// enough for every field, so nothing is lost on the way out.
std::int64_t ReadNumber(const NumberField& f) {
  switch (f.size) {
    // Two-byte fields are read as unsigned, as a sentence's Role is: the bytes FF FF give 65535.
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, f.at, 2);
      return v;
    }
    case 4:
      // The sign has to be settled before widening. Four bytes of FF give -1 in a signed field and
      // 4294967295 in an unsigned one.
      if (f.is_signed) {
        std::int32_t v;
        std::memcpy(&v, f.at, 4);
        return v;
      } else {
        std::uint32_t v;
        std::memcpy(&v, f.at, 4);
        return v;
      }
    default: {
      std::int64_t v;
      std::memcpy(&v, f.at, 8);
      return v;
    }
  }
}

bool Fits(const NumberField& f, std::int64_t value) {
  switch (f.size) {
    case 2: return value >= 0 && value <= std::numeric_limits<std::uint16_t>::max();
    case 4:
      if (f.is_signed) {
        return value >= std::numeric_limits<std::int32_t>::min() &&
               value <= std::numeric_limits<std::int32_t>::max();
      }
      return value >= 0 && value <= std::numeric_limits<std::uint32_t>::max();
    default: return true;
  }
}

bool WriteNumber(const NumberField& f, std::int64_t value) {
  if (!Fits(f, value)) return false;
  switch (f.size) {
    case 2: {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(f.at, &v, 2);
      return true;
    }
    case 4:
      if (f.is_signed) {
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(f.at, &v, 4);
      } else {
        const auto v = static_cast<std::uint32_t>(value);
        std::memcpy(f.at, &v, 4);
      }
      return true;
    default:
      std::memcpy(f.at, &value, 8);
      return true;
  }
}

mybook_status FindTitle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                        mybook_field field, MyBookChar** title, const char** name) {
  // The field is checked before the indexes, as for the numbers.
  mybook_status status = MYBOOK_OK;
  if (IsTitleCode<tagBookInfo>(field)) {
    *title = TitleInList(book->tree(), field, name);
  } else if (IsTitleCode<tagLessonInfo>(field)) {
    tagLessonInfo* l = nullptr;
    status = FindLesson(book, lesson, &l);
    if (status == MYBOOK_OK) *title = TitleInList(*l, field, name);
  } else if (IsTitleCode<tagReadingArticleInfo>(field)) {
    tagReadingArticleInfo* a = nullptr;
    status = FindArticle(book, lesson, article, &a);
    if (status == MYBOOK_OK) *title = TitleInList(*a, field, name);
  } else {
    status = MYBOOK_E_INVALID;
  }
  return status;
}

StringRef* StringOf(tagSentenceBinary& s, mybook_field field) {
  StringRef* ref = nullptr;
  int code = FirstCode<tagSentenceBinary>::value;
  auto one = [&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    if constexpr (std::is_same_v<T, StringRef>) {
      if (code == field) ref = &(s.*f.member);
      code += static_cast<int>(kFieldCount<StringRef>);
    } else if constexpr (!IsList<T>::value && !kIsTitle<T>) {
      ++code;
    }
  };
  std::apply([&](const auto&... f) { (one(f), ...); }, FieldList<tagSentenceBinary>::kFields);
  return ref;
}

}  // namespace mybook::c_api
