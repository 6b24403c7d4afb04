// How the C interface finds a record of the tree by its indexes, and a
// number or a title of a record by its mybook_field. Private to bindings/c.
#ifndef MYBOOK_BINDINGS_C_C_RECORDS_H_
#define MYBOOK_BINDINGS_C_C_RECORDS_H_

#include <cstdint>
#include <vector>

#include "bindings/c/c_book.h"

namespace mybook::c_api {

using SentenceList = std::vector<tagSentenceBinary>;

// Each sets `*out` and returns MYBOOK_OK, or returns why not. A section
// that is none of mybook_section's is MYBOOK_E_INVALID, a missing record
// MYBOOK_E_RANGE.
mybook_status FindLesson(mybook_book* book, std::uint32_t lesson, tagLessonInfo** out);
mybook_status FindDialog(mybook_book* book, std::uint32_t lesson, std::uint32_t dialog,
                         tagDialogInfo** out);
mybook_status FindArticle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                          tagReadingArticleInfo** out);
mybook_status FindSentenceList(mybook_book* book, std::uint32_t lesson,
                               mybook_section section, std::uint32_t item,
                               std::uint32_t paragraph, SentenceList** out);
mybook_status FindSentence(mybook_book* book, std::uint32_t lesson, mybook_section section,
                           std::uint32_t item, std::uint32_t paragraph,
                           std::uint32_t sentence, tagSentenceBinary** out);

// A number field in place: its bytes (not aligned in a sentence) and the
// values it holds.
struct NumberField {
  unsigned char* at = nullptr;
  std::size_t size = 0;  // 2, 4 or 8
  bool is_signed = true;
};

// The field of the record, or false when `field` is none of its numbers;
// `*name` (when `name` is not null) its field-list name, null for a
// string's offset or Extra.
bool NumberOf(tagBookInfo& record, mybook_field field, NumberField* out,
              const char** name = nullptr);
bool NumberOf(tagLessonInfo& record, mybook_field field, NumberField* out,
              const char** name = nullptr);
bool NumberOf(tagDialogInfo& record, mybook_field field, NumberField* out,
              const char** name = nullptr);
bool NumberOf(tagReadingArticleInfo& record, mybook_field field, NumberField* out,
              const char** name = nullptr);
bool NumberOf(tagSentenceBinary& record, mybook_field field, NumberField* out,
              const char** name = nullptr);

std::int64_t ReadNumber(const NumberField& field);
// Whether the field can hold `value`.
bool Fits(const NumberField& field, std::int64_t value);
// False, writing nothing, when the field cannot hold `value`.
bool WriteNumber(const NumberField& field, std::int64_t value);

// The title `field` names of the book, the lesson or the article, and its
// field-list name (when `name` is not null): the indexes it does not use
// are ignored.
mybook_status FindTitle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                        mybook_field field, MyBookChar** title, const char** name = nullptr);

// The StringRef of a sentence's string field, or null for any other field.
StringRef* StringOf(tagSentenceBinary& sentence, mybook_field field);

// For the const entry points: the lookups above change nothing.
inline mybook_book* Mutable(const mybook_book* book) { return const_cast<mybook_book*>(book); }

}  // namespace mybook::c_api

#endif  // MYBOOK_BINDINGS_C_C_RECORDS_H_
