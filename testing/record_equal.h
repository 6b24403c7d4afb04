// Field-by-field equality of book records: numbers, all 100 units of every
// title, and every list element by element.
#ifndef MYBOOK_TESTING_RECORD_EQUAL_H_
#define MYBOOK_TESTING_RECORD_EQUAL_H_

#include "book/records.h"

bool operator==(const StringRef& a, const StringRef& b);
bool operator==(const tagSentenceBinary& a, const tagSentenceBinary& b);
bool operator==(const tagDialogInfo& a, const tagDialogInfo& b);
bool operator==(const tagReadingArticleInfo& a, const tagReadingArticleInfo& b);
bool operator==(const tagLessonInfo& a, const tagLessonInfo& b);
bool operator==(const tagBookInfo& a, const tagBookInfo& b);

#endif  // MYBOOK_TESTING_RECORD_EQUAL_H_
