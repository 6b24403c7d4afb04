// Changing a book through the C interface: numbers, titles, and records
// inserted and removed. Each call checks everything before it changes
// anything, so a status other than MYBOOK_OK leaves the book as it was; an
// insertion that runs out of memory changes nothing either.
#include <iterator>

#include "bindings/c/c_records.h"

using namespace mybook::c_api;

namespace {

template <class Record>
mybook_status Write(Record* record, mybook_status found, mybook_field field, int64_t value) {
  if (found != MYBOOK_OK) return found;
  NumberField number;
  if (!NumberOf(*record, field, &number)) return MYBOOK_E_INVALID;
  return WriteNumber(number, value) ? MYBOOK_OK : MYBOOK_E_INVALID;
}

mybook_status SetTitle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                       mybook_field field, const std::u16string& units) {
  MyBookChar* title = nullptr;
  const mybook_status status = FindTitle(book, lesson, article, field, &title);
  if (status != MYBOOK_OK) return status;
  if (units.size() > kMyBookTitleUnits) return MYBOOK_E_TOO_LARGE;
  for (std::size_t i = 0; i < kMyBookTitleUnits; ++i) {
    title[i] = i < units.size() ? static_cast<MyBookChar>(units[i]) : MyBookChar{0};
  }
  return MYBOOK_OK;
}

template <class T>
mybook_status Insert(std::vector<T>* list, mybook_status found, std::uint32_t index) {
  if (found != MYBOOK_OK) return found;
  if (index > list->size()) return MYBOOK_E_RANGE;
  return Guard([&] {
    list->insert(list->begin() + index, T());
    return MYBOOK_OK;
  });
}

template <class T>
mybook_status Remove(std::vector<T>* list, mybook_status found, std::uint32_t index) {
  if (found != MYBOOK_OK) return found;
  if (index >= list->size()) return MYBOOK_E_RANGE;
  list->erase(list->begin() + index);
  return MYBOOK_OK;
}

// The list of a lesson, or why there is none.
template <class T>
mybook_status LessonList(mybook_book* book, std::uint32_t lesson,
                         std::vector<T> tagLessonInfo::*member, std::vector<T>** list) {
  tagLessonInfo* l = nullptr;
  const mybook_status status = FindLesson(book, lesson, &l);
  if (status == MYBOOK_OK) *list = &(l->*member);
  return status;
}

}  // namespace

extern "C" {

mybook_status mybook_set_book_number(mybook_book* book, mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_book_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Write(&book->tree(), MYBOOK_OK, field, value);
  });
}

mybook_status mybook_set_lesson_number(mybook_book* book, uint32_t lesson, mybook_field field,
                                       int64_t value) {
  return Noted(book, "mybook_set_lesson_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagLessonInfo* l = nullptr;
    const mybook_status found = FindLesson(book, lesson, &l);
    return Write(l, found, field, value);
  });
}

mybook_status mybook_set_dialog_number(mybook_book* book, uint32_t lesson, uint32_t dialog,
                                       mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_dialog_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagDialogInfo* d = nullptr;
    const mybook_status found = FindDialog(book, lesson, dialog, &d);
    return Write(d, found, field, value);
  });
}

mybook_status mybook_set_article_number(mybook_book* book, uint32_t lesson, uint32_t article,
                                        mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_article_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagReadingArticleInfo* a = nullptr;
    const mybook_status found = FindArticle(book, lesson, article, &a);
    return Write(a, found, field, value);
  });
}

mybook_status mybook_set_sentence_number(mybook_book* book, uint32_t lesson,
                                         mybook_section section, uint32_t item,
                                         uint32_t paragraph, uint32_t sentence,
                                         mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_sentence_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagSentenceBinary* s = nullptr;
    const mybook_status found = FindSentence(book, lesson, section, item, paragraph, sentence, &s);
    return Write(s, found, field, value);
  });
}

mybook_status mybook_set_title_utf8(mybook_book* book, uint32_t lesson, uint32_t article,
                                    mybook_field field, const char* text) {
  return Noted(book, "mybook_set_title_utf8", [&]() -> mybook_status {
    if (!book || !text) return MYBOOK_E_INVALID;
    return Guard([&] {
      std::u16string units;
      if (!FromUtf8(text, &units)) return MYBOOK_E_INVALID;
      return SetTitle(book, lesson, article, field, units);
    });
  });
}

mybook_status mybook_set_title16(mybook_book* book, uint32_t lesson, uint32_t article,
                                 mybook_field field, const uint16_t* units, uint32_t count) {
  return Noted(book, "mybook_set_title16", [&]() -> mybook_status {
    if (!book || (!units && count > 0)) return MYBOOK_E_INVALID;
    if (count > kMyBookTitleUnits) {
      MyBookChar* title = nullptr;
      const mybook_status status = FindTitle(book, lesson, article, field, &title);
      return status != MYBOOK_OK ? status : MYBOOK_E_TOO_LARGE;
    }
    return Guard([&] {
      return SetTitle(book, lesson, article, field, std::u16string(units, units + count));
    });
  });
}

mybook_status mybook_insert_lesson(mybook_book* book, uint32_t index) {
  return Noted(book, "mybook_insert_lesson", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Insert(&book->tree().Lessons, MYBOOK_OK, index);
  });
}

mybook_status mybook_remove_lesson(mybook_book* book, uint32_t index) {
  return Noted(book, "mybook_remove_lesson", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Remove(&book->tree().Lessons, MYBOOK_OK, index);
  });
}

mybook_status mybook_insert_dialog(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_insert_dialog", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    std::vector<tagDialogInfo>* list = nullptr;
    const mybook_status found = LessonList(book, lesson, &tagLessonInfo::Dialogs, &list);
    return Insert(list, found, index);
  });
}

mybook_status mybook_remove_dialog(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_remove_dialog", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    std::vector<tagDialogInfo>* list = nullptr;
    const mybook_status found = LessonList(book, lesson, &tagLessonInfo::Dialogs, &list);
    return Remove(list, found, index);
  });
}

mybook_status mybook_insert_article(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_insert_article", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    std::vector<tagReadingArticleInfo>* list = nullptr;
    const mybook_status found = LessonList(book, lesson, &tagLessonInfo::ReadingArticles, &list);
    return Insert(list, found, index);
  });
}

mybook_status mybook_remove_article(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_remove_article", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    std::vector<tagReadingArticleInfo>* list = nullptr;
    const mybook_status found = LessonList(book, lesson, &tagLessonInfo::ReadingArticles, &list);
    return Remove(list, found, index);
  });
}

mybook_status mybook_insert_paragraph(mybook_book* book, uint32_t lesson, uint32_t article,
                                      uint32_t index) {
  return Noted(book, "mybook_insert_paragraph", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagReadingArticleInfo* a = nullptr;
    const mybook_status found = FindArticle(book, lesson, article, &a);
    return Insert(found == MYBOOK_OK ? &a->Paragraphs : nullptr, found, index);
  });
}

mybook_status mybook_remove_paragraph(mybook_book* book, uint32_t lesson, uint32_t article,
                                      uint32_t index) {
  return Noted(book, "mybook_remove_paragraph", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagReadingArticleInfo* a = nullptr;
    const mybook_status found = FindArticle(book, lesson, article, &a);
    return Remove(found == MYBOOK_OK ? &a->Paragraphs : nullptr, found, index);
  });
}

mybook_status mybook_insert_sentence(mybook_book* book, uint32_t lesson,
                                     mybook_section section, uint32_t item,
                                     uint32_t paragraph, uint32_t index) {
  return Noted(book, "mybook_insert_sentence", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    SentenceList* list = nullptr;
    const mybook_status found = FindSentenceList(book, lesson, section, item, paragraph, &list);
    return Insert(list, found, index);
  });
}

mybook_status mybook_remove_sentence(mybook_book* book, uint32_t lesson,
                                     mybook_section section, uint32_t item,
                                     uint32_t paragraph, uint32_t index) {
  return Noted(book, "mybook_remove_sentence", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    SentenceList* list = nullptr;
    const mybook_status found = FindSentenceList(book, lesson, section, item, paragraph, &list);
    return Remove(list, found, index);
  });
}

}  // extern "C"
