// Reading a book through the C interface: counts, numbers, titles and the
// strings of sentences, every index checked against its list and every
// string bounded by the book's file bytes.
#include "bindings/c/c_records.h"
#include "content/image_strings.h"

using namespace mybook::c_api;

namespace {

// What an empty string points at.
const MyBookChar kEmpty[1] = {0};

// Hands out an address inside the book's image instead of a copy, so the pointer holds only while
// that image stays in place; an edit can move it, which is why Finish sets book->image again. A
// string that is not inside the image gives kEmpty, so the host gets a pointer it can read, not
// null. The size found is in bytes: 10 bytes give a count of 5.
mybook_status StringAt16(const mybook_book* book, std::uint32_t offset, const void** units,
                         std::uint32_t* count) {
  const mybook::content::ImageStringBytes s =
      mybook::content::FindImageString(book->image, book->length, offset);
  *units = s.inside ? static_cast<const void*>(s.data) : kEmpty;
  *count = static_cast<std::uint32_t>(s.size / 2);
  // An offset that leads to no string is still a success, told apart from a failed lookup by the
  // status alone.
  return MYBOOK_OK;
}

// Builds new strings on the way, which can throw, so both callers run it inside Guard. The
// caller's buffer is filled by CopyOut, and nothing in it points into the image afterwards.
mybook_status StringAtUtf8(const mybook_book* book, std::uint32_t offset, char* buffer,
                           std::size_t capacity, std::size_t* needed) {
  const mybook::content::ImageString s =
      mybook::content::ReadImageString(book->image, book->length, offset);
  CopyOut(ToUtf8(s.units), buffer, capacity, needed);
  return MYBOOK_OK;
}

// A null buffer passes only with a capacity of 0: (null, 0, &n) is accepted, (null, 16, &n) is
// refused. `needed` is required either way.
bool BadCopy(const char* buffer, std::size_t capacity, const std::size_t* needed) {
  return !needed || (capacity > 0 && !buffer);
}

// The offset of the sentence's string `field`.
mybook_status StringOffset(const mybook_book* book, std::uint32_t lesson,
                           mybook_section section, std::uint32_t item,
                           std::uint32_t paragraph, std::uint32_t sentence,
                           mybook_field field, std::uint32_t* offset) {
  tagSentenceBinary* s = nullptr;
  // The indexes are judged before the field, so a bad index together with a bad field reports the
  // index's status.
  const mybook_status status =
      FindSentence(Mutable(book), lesson, section, item, paragraph, sentence, &s);
  if (status != MYBOOK_OK) return status;
  // StringOf matches only the first code of a reference, its offset's. The code of the reference's
  // Extra, like that of a plain number, gives null and so MYBOOK_E_INVALID.
  const StringRef* ref = StringOf(*s, field);
  if (!ref) return MYBOOK_E_INVALID;
  *offset = ref->Offset;
  return MYBOOK_OK;
}

// Takes the lookup's status along with the record, so each caller can pass both on unchecked.
// `record` may be null when `found` is a failure, so `found` must be tested before `*record` is
// used. The type of Record picks the NumberOf overload, and a field code of another record kind
// matches nothing there. `*value` is written only on success.
template <class Record>
mybook_status Read(Record* record, mybook_status found, mybook_field field, int64_t* value) {
  if (found != MYBOOK_OK) return found;
  NumberField number;
  if (!NumberOf(*record, field, &number)) return MYBOOK_E_INVALID;
  *value = ReadNumber(number);
  return MYBOOK_OK;
}

}  // namespace

extern "C" {

mybook_status mybook_lesson_count(const mybook_book* book, uint32_t* count) {
  return Noted(book, "mybook_lesson_count", [&]() -> mybook_status {
    // The null test sits inside the lambda, so Noted receives the book before it is known not to
    // be null.
    if (!book || !count) return MYBOOK_E_INVALID;
    *count = static_cast<std::uint32_t>(book->tree().Lessons.size());
    return MYBOOK_OK;
  });
}

mybook_status mybook_section_count(const mybook_book* book, uint32_t lesson,
                                   mybook_section section, uint32_t* count) {
  return Noted(book, "mybook_section_count", [&]() -> mybook_status {
    if (!book || !count) return MYBOOK_E_INVALID;
    // Tested before the lesson is looked up, so a bad section wins over a bad lesson index.
    // Without it, a section matching no case below would report 0 with MYBOOK_OK.
    if (section < MYBOOK_KEY_SENTENCES || section > MYBOOK_READING) return MYBOOK_E_INVALID;
    tagLessonInfo* l = nullptr;
    const mybook_status status = FindLesson(Mutable(book), lesson, &l);
    if (status != MYBOOK_OK) return status;
    std::size_t n = 0;
    // What is counted depends on the section: sentences for the key sentences and the free dialog,
    // dialogs or articles for the other two. The count thus bounds `sentence` in the first pair
    // and `item` in the second.
    switch (section) {
      case MYBOOK_KEY_SENTENCES: n = l->KeySentences.size(); break;
      case MYBOOK_DIALOGS: n = l->Dialogs.size(); break;
      case MYBOOK_FREE_DIALOG: n = l->FreeDialog.size(); break;
      case MYBOOK_READING: n = l->ReadingArticles.size(); break;
    }
    *count = static_cast<std::uint32_t>(n);
    return MYBOOK_OK;
  });
}

mybook_status mybook_paragraph_count(const mybook_book* book, uint32_t lesson,
                                     uint32_t article, uint32_t* count) {
  return Noted(book, "mybook_paragraph_count", [&]() -> mybook_status {
    if (!book || !count) return MYBOOK_E_INVALID;
    tagReadingArticleInfo* a = nullptr;
    const mybook_status status = FindArticle(Mutable(book), lesson, article, &a);
    // On a failed lookup `a` is still null and `*count` keeps the host's value.
    if (status == MYBOOK_OK) *count = static_cast<std::uint32_t>(a->Paragraphs.size());
    return status;
  });
}

mybook_status mybook_sentence_count(const mybook_book* book, uint32_t lesson,
                                    mybook_section section, uint32_t item,
                                    uint32_t paragraph, uint32_t* count) {
  return Noted(book, "mybook_sentence_count", [&]() -> mybook_status {
    if (!book || !count) return MYBOOK_E_INVALID;
    SentenceList* list = nullptr;
    // `item` and `paragraph` matter only where the section has them: a dialog uses `item`, an
    // article both, and the key sentences and the free dialog ignore both.
    const mybook_status status =
        FindSentenceList(Mutable(book), lesson, section, item, paragraph, &list);
    if (status == MYBOOK_OK) *count = static_cast<std::uint32_t>(list->size());
    return status;
  });
}

mybook_status mybook_book_number(const mybook_book* book, mybook_field field,
                                 int64_t* value) {
  return Noted(book, "mybook_book_number", [&]() -> mybook_status {
    if (!book || !value) return MYBOOK_E_INVALID;
    // The book's record is the tree itself, so there is no index to fail and the status passed is
    // a plain MYBOOK_OK.
    return Read(&Mutable(book)->tree(), MYBOOK_OK, field, value);
  });
}

mybook_status mybook_lesson_number(const mybook_book* book, uint32_t lesson,
                                   mybook_field field, int64_t* value) {
  return Noted(book, "mybook_lesson_number", [&]() -> mybook_status {
    if (!book || !value) return MYBOOK_E_INVALID;
    tagLessonInfo* l = nullptr;
    // If this fails, `l` stays null; Read returns `found` before touching it.
    const mybook_status found = FindLesson(Mutable(book), lesson, &l);
    return Read(l, found, field, value);
  });
}

mybook_status mybook_dialog_number(const mybook_book* book, uint32_t lesson, uint32_t dialog,
                                   mybook_field field, int64_t* value) {
  return Noted(book, "mybook_dialog_number", [&]() -> mybook_status {
    if (!book || !value) return MYBOOK_E_INVALID;
    tagDialogInfo* d = nullptr;
    const mybook_status found = FindDialog(Mutable(book), lesson, dialog, &d);
    return Read(d, found, field, value);
  });
}

mybook_status mybook_article_number(const mybook_book* book, uint32_t lesson,
                                    uint32_t article, mybook_field field, int64_t* value) {
  return Noted(book, "mybook_article_number", [&]() -> mybook_status {
    if (!book || !value) return MYBOOK_E_INVALID;
    tagReadingArticleInfo* a = nullptr;
    const mybook_status found = FindArticle(Mutable(book), lesson, article, &a);
    return Read(a, found, field, value);
  });
}

// The code of a string field is accepted here too and reads the string's offset, the value that
// mybook_string_at16 and mybook_string_at_utf8 take.
mybook_status mybook_sentence_number(const mybook_book* book, uint32_t lesson,
                                     mybook_section section, uint32_t item,
                                     uint32_t paragraph, uint32_t sentence,
                                     mybook_field field, int64_t* value) {
  return Noted(book, "mybook_sentence_number", [&]() -> mybook_status {
    if (!book || !value) return MYBOOK_E_INVALID;
    tagSentenceBinary* s = nullptr;
    const mybook_status found =
        FindSentence(Mutable(book), lesson, section, item, paragraph, sentence, &s);
    return Read(s, found, field, value);
  });
}

// The pointer leads into the record itself, so it shows later changes to the title and must not
// outlive the record.
mybook_status mybook_title16(const mybook_book* book, uint32_t lesson, uint32_t article,
                             mybook_field field, const void** units, uint32_t* count) {
  return Noted(book, "mybook_title16", [&]() -> mybook_status {
    if (!book || !units || !count) return MYBOOK_E_INVALID;
    MyBookChar* title = nullptr;
    const mybook_status status = FindTitle(Mutable(book), lesson, article, field, &title);
    if (status != MYBOOK_OK) return status;
    // A title that fills its array has no closing zero, so the bound is tested before the unit is
    // read. Units 'A', 'b', 0 give a count of 2.
    std::uint32_t n = 0;
    while (n < kMyBookTitleUnits && title[n] != 0) ++n;
    *units = title;
    *count = n;
    return MYBOOK_OK;
  });
}

mybook_status mybook_title_utf8(const mybook_book* book, uint32_t lesson, uint32_t article,
                                mybook_field field, char* buffer, size_t capacity,
                                size_t* needed) {
  return Noted(book, "mybook_title_utf8", [&]() -> mybook_status {
    if (!book || BadCopy(buffer, capacity, needed)) return MYBOOK_E_INVALID;
    // The string below grows on the heap and can throw, which must not cross the C interface.
    return Guard([&] {
      MyBookChar* title = nullptr;
      const mybook_status status = FindTitle(Mutable(book), lesson, article, field, &title);
      if (status != MYBOOK_OK) return status;
      std::u16string units;
      for (std::uint32_t i = 0; i < kMyBookTitleUnits && title[i] != 0; ++i) {
        units.push_back(static_cast<char16_t>(title[i]));
      }
      CopyOut(ToUtf8(units), buffer, capacity, needed);
      return MYBOOK_OK;
    });
  });
}

mybook_status mybook_string16(const mybook_book* book, uint32_t lesson,
                              mybook_section section, uint32_t item, uint32_t paragraph,
                              uint32_t sentence, mybook_field field, const void** units,
                              uint32_t* count) {
  return Noted(book, "mybook_string16", [&]() -> mybook_status {
    if (!book || !units || !count) return MYBOOK_E_INVALID;
    std::uint32_t offset = 0;
    const mybook_status status =
        StringOffset(book, lesson, section, item, paragraph, sentence, field, &offset);
    // When the lookup fails, `*units` and `*count` are left as they were.
    return status != MYBOOK_OK ? status : StringAt16(book, offset, units, count);
  });
}

mybook_status mybook_string_utf8(const mybook_book* book, uint32_t lesson,
                                 mybook_section section, uint32_t item, uint32_t paragraph,
                                 uint32_t sentence, mybook_field field, char* buffer,
                                 size_t capacity, size_t* needed) {
  return Noted(book, "mybook_string_utf8", [&]() -> mybook_status {
    if (!book || BadCopy(buffer, capacity, needed)) return MYBOOK_E_INVALID;
    std::uint32_t offset = 0;
    const mybook_status status =
        StringOffset(book, lesson, section, item, paragraph, sentence, field, &offset);
    if (status != MYBOOK_OK) return status;
    // Only the conversion needs Guard; the offset has already been found by walking existing
    // records.
    return Guard([&] { return StringAtUtf8(book, offset, buffer, capacity, needed); });
  });
}

// Goes straight to the image with no record involved, so the offset is not checked against any
// sentence's strings.
mybook_status mybook_string_at16(const mybook_book* book, uint32_t offset, const void** units,
                                 uint32_t* count) {
  return Noted(book, "mybook_string_at16", [&]() -> mybook_status {
    if (!book || !units || !count) return MYBOOK_E_INVALID;
    return StringAt16(book, offset, units, count);
  });
}

// The copying counterpart of mybook_string_at16: the text stays the host's after the book is
// edited or closed.
mybook_status mybook_string_at_utf8(const mybook_book* book, uint32_t offset, char* buffer,
                                    size_t capacity, size_t* needed) {
  return Noted(book, "mybook_string_at_utf8", [&]() -> mybook_status {
    if (!book || BadCopy(buffer, capacity, needed)) return MYBOOK_E_INVALID;
    return Guard([&] { return StringAtUtf8(book, offset, buffer, capacity, needed); });
  });
}

}  // extern "C"
