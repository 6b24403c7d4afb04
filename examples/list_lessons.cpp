// An example host: loads a book and prints every lesson with all four of its
// sections, each sentence as its English and Chinese text in UTF-8. It uses
// the public headers alone: book/MyBook.h, and book/text.h for its text.
//
//   list_lessons BOOK            a plain book
//   MYBOOK_PASSWORD=... list_lessons BOOK   an encrypted one
//
// A sample book: booktool build sample_book.json -o sample_book.dat
#include <book/MyBook.h>
#include <book/text.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using mybook::text::FromUtf8;
using mybook::text::TitleToUtf8;
using mybook::text::ToUtf8;

void PrintSentence(const CMyBook& book, const tagSentenceBinary& s,
                   const char* indent, bool with_role) {
  std::string role;
  if (with_role && s.Role != 0) {
    role = " " + ToUtf8(&s.Role, 1);
  }
  std::printf("%s%d%s: %s | %s\n", indent, s.SentenceId, role.c_str(),
              ToUtf8(book.GetString(s.English.Offset)).c_str(),
              ToUtf8(book.GetString(s.Chinese.Offset)).c_str());
}

void PrintLesson(const CMyBook& book, const tagLessonInfo& lesson) {
  std::printf("lesson %d: %s / %s\n", lesson.LessonId,
              TitleToUtf8(lesson.LessonEn).c_str(), TitleToUtf8(lesson.LessonCn).c_str());
  if (!lesson.KeySentences.empty()) std::printf("  key sentences\n");
  for (const tagSentenceBinary& s : lesson.KeySentences)
    PrintSentence(book, s, "    ", false);
  for (const tagDialogInfo& dialog : lesson.Dialogs) {
    std::printf("  dialog %d\n", dialog.DialogId);
    for (const tagSentenceBinary& s : dialog.Sentences)
      PrintSentence(book, s, "    ", true);
  }
  if (!lesson.FreeDialog.empty()) std::printf("  free dialog\n");
  for (const tagSentenceBinary& s : lesson.FreeDialog)
    PrintSentence(book, s, "    ", true);
  for (const tagReadingArticleInfo& article : lesson.ReadingArticles) {
    std::printf("  reading %d: %s\n", article.ReadingArticleId,
                TitleToUtf8(article.ReadingTitleEn).c_str());
    int number = 0;
    for (const std::vector<tagSentenceBinary>& paragraph : article.Paragraphs) {
      std::printf("    paragraph %d\n", ++number);
      for (const tagSentenceBinary& s : paragraph)
        PrintSentence(book, s, "      ", false);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: list_lessons BOOK\n");
    return 2;
  }
  const char* password = std::getenv("MYBOOK_PASSWORD");
  CMyBook book;
  if (!book.Load(FromUtf8(argv[1]).c_str(), password ? 1 : 0,
                 reinterpret_cast<const unsigned char*>(password))) {
    std::fprintf(stderr, "%s: not a book%s\n", argv[1],
                 password ? ", or not this password" : "");
    return 1;
  }
  const tagBookInfo* info = book.GetBook();
  std::printf("%s: book %d \"%s\", grade %d, %zu lessons\n", argv[1],
              info->BookId, TitleToUtf8(info->BookName).c_str(), info->Grade,
              info->Lessons.size());
  for (const tagLessonInfo& lesson : info->Lessons) PrintLesson(book, lesson);
  return 0;
}
