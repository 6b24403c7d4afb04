// Record equality, field by field in declared order.
#include "testing/record_equal.h"

#include <algorithm>
#include <iterator>

namespace {

bool SameTitle(const MyBookChar* a, const MyBookChar* b) {
  return std::equal(a, a + kMyBookTitleUnits, b);
}

}  // namespace

bool operator==(const StringRef& a, const StringRef& b) {
  return a.Offset == b.Offset && a.Extra == b.Extra;
}

bool operator==(const tagSentenceBinary& a, const tagSentenceBinary& b) {
  return a.SentenceId == b.SentenceId && a.Interval == b.Interval &&
         a.Role == b.Role && a.English == b.English &&
         a.PartEnglish == b.PartEnglish && a.Chinese == b.Chinese &&
         a.AsrBnf == b.AsrBnf && a.WaveFileName == b.WaveFileName &&
         a.Reserve1 == b.Reserve1 && a.Reserve2 == b.Reserve2 &&
         a.Reserve3 == b.Reserve3 && a.Reserve4 == b.Reserve4;
}

bool operator==(const tagDialogInfo& a, const tagDialogInfo& b) {
  return a.DialogId == b.DialogId && a.Sentences == b.Sentences;
}

bool operator==(const tagReadingArticleInfo& a,
                const tagReadingArticleInfo& b) {
  return a.ReadingArticleId == b.ReadingArticleId &&
         SameTitle(a.ReadingTitleEn, b.ReadingTitleEn) &&
         a.Paragraphs == b.Paragraphs;
}

bool operator==(const tagLessonInfo& a, const tagLessonInfo& b) {
  return a.LessonId == b.LessonId && SameTitle(a.LessonEn, b.LessonEn) &&
         SameTitle(a.LessonCn, b.LessonCn) && a.Aux1 == b.Aux1 &&
         a.Aux2 == b.Aux2 && a.KeySentences == b.KeySentences &&
         a.Dialogs == b.Dialogs && a.FreeDialog == b.FreeDialog &&
         a.ReadingArticles == b.ReadingArticles && a.Reserve1 == b.Reserve1 &&
         a.Reserve2 == b.Reserve2 && a.Reserve3 == b.Reserve3 &&
         a.Reserve4 == b.Reserve4;
}

bool operator==(const tagBookInfo& a, const tagBookInfo& b) {
  return a.BookId == b.BookId && SameTitle(a.BookName, b.BookName) &&
         a.Grade == b.Grade && a.Lessons == b.Lessons &&
         a.Reserve1 == b.Reserve1 && a.Reserve2 == b.Reserve2 &&
         a.Reserve3 == b.Reserve3 && a.Reserve4 == b.Reserve4;
}
