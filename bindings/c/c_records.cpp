// The records and fields behind the C interface's indexes and field codes.
// Every field of every record is named here once; the asserts below fail
// when a record gains a field that has no code.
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

// Describes an aligned member by its address, size and signedness, all taken from its type, so a
// field that changes type needs no edit here. The packed sentence cannot use this, as it would
// bind a reference to a misaligned member.
template <class T>
NumberField Number(T& member) {
  static_assert(std::is_integral_v<T>, "a number field");
  return {reinterpret_cast<unsigned char*>(&member), sizeof(T), std::is_signed_v<T>};
}

// The fields of a record that are numbers, and those that are titles.
template <class Record>
constexpr std::size_t CountFields(bool titles) {
  std::size_t n = 0;
  // Walks the record's field descriptions at compile time and adds 1 for each that fits. Lists and
  // nested records are left out of both counts, so a StringRef is not counted as a number and has
  // its own count below.
  std::apply(
      [&](const auto&... field) {
        ((n += (kIsTitle<typename std::decay_t<decltype(field)>::Type> == titles &&
                !IsList<typename std::decay_t<decltype(field)>::Type>::value &&
                !IsRecord<typename std::decay_t<decltype(field)>::Type>::value)),
         ...);
      },
      FieldList<Record>::kFields);
  return n;
}

template <class Record>
constexpr std::size_t CountStringRefs() {
  std::size_t n = 0;
  std::apply(
      [&](const auto&... field) {
        ((n += std::is_same_v<typename std::decay_t<decltype(field)>::Type, StringRef>), ...);
      },
      FieldList<Record>::kFields);
  return n;
}

// Each record's codes: its numbers, then its titles.
static_assert(CountFields<tagBookInfo>(false) == 6 && CountFields<tagBookInfo>(true) == 1,
              "every field of the book header has a MYBOOK_BOOK_ code");
// The seven numbers are the cases of the lesson's NumberOf, and the two titles are LessonEn and
// LessonCn in FindTitle. When a field is added, give it a case there before raising the count, or
// the assert no longer proves anything.
static_assert(CountFields<tagLessonInfo>(false) == 7 && CountFields<tagLessonInfo>(true) == 2,
              "every field of a lesson has a MYBOOK_LESSON_ code");
static_assert(CountFields<tagDialogInfo>(false) == 1, "MYBOOK_DIALOG_ID");
static_assert(CountFields<tagReadingArticleInfo>(false) == 1 &&
                  CountFields<tagReadingArticleInfo>(true) == 1,
              "every field of an article has a MYBOOK_ARTICLE_ code");
// Together these make 17 codes: 7 plain numbers, and 5 strings with 2 numbers each. The sentence's
// NumberOf has a case for each of the 17.
static_assert(CountFields<tagSentenceBinary>(false) == 7 &&
                  CountStringRefs<tagSentenceBinary>() == 5 &&
                  kFieldCount<StringRef> == 2,
              "every field of a sentence has a MYBOOK_SENTENCE_ code");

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

// Only numbers have a case. A title code such as MYBOOK_BOOK_NAME, or a code of another record,
// falls to the default and leaves `*out` untouched.
bool NumberOf(tagBookInfo& r, mybook_field field, NumberField* out) {
  switch (field) {
    case MYBOOK_BOOK_ID: *out = Number(r.BookId); return true;
    case MYBOOK_BOOK_GRADE: *out = Number(r.Grade); return true;
    case MYBOOK_BOOK_RESERVE1: *out = Number(r.Reserve1); return true;
    case MYBOOK_BOOK_RESERVE2: *out = Number(r.Reserve2); return true;
    case MYBOOK_BOOK_RESERVE3: *out = Number(r.Reserve3); return true;
    case MYBOOK_BOOK_RESERVE4: *out = Number(r.Reserve4); return true;
    default: return false;
  }
}

bool NumberOf(tagLessonInfo& r, mybook_field field, NumberField* out) {
  switch (field) {
    case MYBOOK_LESSON_ID: *out = Number(r.LessonId); return true;
    case MYBOOK_LESSON_AUX1: *out = Number(r.Aux1); return true;
    case MYBOOK_LESSON_AUX2: *out = Number(r.Aux2); return true;
    case MYBOOK_LESSON_RESERVE1: *out = Number(r.Reserve1); return true;
    case MYBOOK_LESSON_RESERVE2: *out = Number(r.Reserve2); return true;
    case MYBOOK_LESSON_RESERVE3: *out = Number(r.Reserve3); return true;
    case MYBOOK_LESSON_RESERVE4: *out = Number(r.Reserve4); return true;
    default: return false;
  }
}

bool NumberOf(tagDialogInfo& r, mybook_field field, NumberField* out) {
  if (field != MYBOOK_DIALOG_ID) return false;
  *out = Number(r.DialogId);
  return true;
}

bool NumberOf(tagReadingArticleInfo& r, mybook_field field, NumberField* out) {
  if (field != MYBOOK_ARTICLE_ID) return false;
  *out = Number(r.ReadingArticleId);
  return true;
}

// The sentence is packed: its fields are named by their bytes, never by a
// reference of their own type.
bool NumberOf(tagSentenceBinary& r, mybook_field field, NumberField* out) {
  // Sizes and signs are written out by hand in the cases below, since no type is there to deduce
  // them from. They must be kept in step with the record's declaration.
  unsigned char* const base = reinterpret_cast<unsigned char*>(&r);
  auto at = [&](std::size_t offset, std::size_t size, bool is_signed) {
    *out = {base + offset, size, is_signed};
    return true;
  };
  using S = tagSentenceBinary;
  switch (field) {
    case MYBOOK_SENTENCE_ID: return at(offsetof(S, SentenceId), 4, true);
    case MYBOOK_SENTENCE_INTERVAL: return at(offsetof(S, Interval), 4, true);
    case MYBOOK_SENTENCE_ROLE: return at(offsetof(S, Role), 2, false);
    case MYBOOK_SENTENCE_ENGLISH: return at(offsetof(S, English), 4, false);
    // The second half of a StringRef, four bytes past its start. Each string field has such a pair
    // of codes, both unsigned.
    case MYBOOK_SENTENCE_ENGLISH_EXTRA: return at(offsetof(S, English) + 4, 4, false);
    case MYBOOK_SENTENCE_PART_ENGLISH: return at(offsetof(S, PartEnglish), 4, false);
    case MYBOOK_SENTENCE_PART_ENGLISH_EXTRA: return at(offsetof(S, PartEnglish) + 4, 4, false);
    case MYBOOK_SENTENCE_CHINESE: return at(offsetof(S, Chinese), 4, false);
    case MYBOOK_SENTENCE_CHINESE_EXTRA: return at(offsetof(S, Chinese) + 4, 4, false);
    case MYBOOK_SENTENCE_ASR_BNF: return at(offsetof(S, AsrBnf), 4, false);
    case MYBOOK_SENTENCE_ASR_BNF_EXTRA: return at(offsetof(S, AsrBnf) + 4, 4, false);
    case MYBOOK_SENTENCE_WAVE_FILE_NAME: return at(offsetof(S, WaveFileName), 4, false);
    case MYBOOK_SENTENCE_WAVE_FILE_NAME_EXTRA:
      return at(offsetof(S, WaveFileName) + 4, 4, false);
    case MYBOOK_SENTENCE_RESERVE1: return at(offsetof(S, Reserve1), 4, true);
    case MYBOOK_SENTENCE_RESERVE2: return at(offsetof(S, Reserve2), 4, true);
    case MYBOOK_SENTENCE_RESERVE3: return at(offsetof(S, Reserve3), 4, true);
    case MYBOOK_SENTENCE_RESERVE4: return at(offsetof(S, Reserve4), 4, true);
    default: return false;
  }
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

// Each range is tested on the full 64-bit value before it is narrowed, so a value that does not
// fit is refused instead of being cut short.
bool WriteNumber(const NumberField& f, std::int64_t value) {
  switch (f.size) {
    case 2: {
      // 65535 is stored, while 65536, which would wrap to 0, and -1 are refused.
      if (value < 0 || value > std::numeric_limits<std::uint16_t>::max()) return false;
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(f.at, &v, 2);
      return true;
    }
    case 4:
      // The two halves differ in what they accept: 2147483648 is too large for the signed field
      // but fits the unsigned one, and -1 is the other way round.
      if (f.is_signed) {
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
          return false;
        }
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(f.at, &v, 4);
      } else {
        if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
        const auto v = static_cast<std::uint32_t>(value);
        std::memcpy(f.at, &v, 4);
      }
      return true;
    // An eight-byte field takes any int64_t, so there is nothing to refuse.
    default:
      std::memcpy(f.at, &value, 8);
      return true;
  }
}

// The title is returned as a bare pointer without a length. Callers must stop at kMyBookTitleUnits
// themselves, as a full title has no zero at its end.
mybook_status FindTitle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                        mybook_field field, MyBookChar** title) {
  mybook_status status = MYBOOK_OK;
  switch (field) {
    case MYBOOK_BOOK_NAME:
      *title = book->tree().BookName;
      return MYBOOK_OK;
    case MYBOOK_LESSON_EN:
    case MYBOOK_LESSON_CN: {
      tagLessonInfo* l = nullptr;
      status = FindLesson(book, lesson, &l);
      // One lookup serves both languages, and the field code then picks the array. `l` may be read
      // only after the status has been checked.
      if (status == MYBOOK_OK) *title = field == MYBOOK_LESSON_EN ? l->LessonEn : l->LessonCn;
      return status;
    }
    case MYBOOK_ARTICLE_TITLE_EN: {
      tagReadingArticleInfo* a = nullptr;
      status = FindArticle(book, lesson, article, &a);
      if (status == MYBOOK_OK) *title = a->ReadingTitleEn;
      return status;
    }
    default:
      return MYBOOK_E_INVALID;
  }
}

// The _EXTRA codes give null although NumberOf knows them: they name half of a StringRef, not a
// string.
StringRef* StringOf(tagSentenceBinary& s, mybook_field field) {
  switch (field) {
    case MYBOOK_SENTENCE_ENGLISH: return &s.English;
    case MYBOOK_SENTENCE_PART_ENGLISH: return &s.PartEnglish;
    case MYBOOK_SENTENCE_CHINESE: return &s.Chinese;
    case MYBOOK_SENTENCE_ASR_BNF: return &s.AsrBnf;
    case MYBOOK_SENTENCE_WAVE_FILE_NAME: return &s.WaveFileName;
    default: return nullptr;
  }
}

}  // namespace mybook::c_api
