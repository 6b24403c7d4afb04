// An example host: loads a book and prints every lesson with all four of its
// sections, each sentence as its English and Chinese text in UTF-8. It uses
// the public header alone and converts text with utfcpp.
//
//   list_lessons BOOK            a plain book
//   MYBOOK_PASSWORD=... list_lessons BOOK   an encrypted one
//
// A sample book: booktool build sample_book.json -o sample_book.dat
#include <book/MyBook.h>
#include <utf8.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// UTF-8 for the code units at `text`, up to its first 0 unit or `max_units`.
// The units are copied out bytewise, since a string of the image may start
// at an odd offset.
std::string Utf8(const MyBookChar* text, std::size_t max_units = SIZE_MAX) {
  std::u16string units;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < max_units; ++i) {
    char16_t unit;
    std::memcpy(&unit, bytes + 2 * i, sizeof(unit));
    if (unit == 0) break;
    units.push_back(unit);
  }
  std::string out;
  try {
    utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  } catch (const utf8::exception&) {
    return "(not valid UTF-16)";
  }
  return out;
}

std::string Title(const MyBookChar (&title)[kMyBookTitleUnits]) {
  return Utf8(title, kMyBookTitleUnits);
}

// A NUL-terminated path in the library's code units.
std::vector<MyBookChar> BookPath(const char* utf8_path) {
  std::u16string units;
  const char* end = utf8_path + std::strlen(utf8_path);
  utf8::utf8to16(utf8_path, end, std::back_inserter(units));
  std::vector<MyBookChar> path(units.begin(), units.end());
  path.push_back(0);
  return path;
}

void PrintSentence(const CMyBook& book, const tagSentenceBinary& s,
                   const char* indent, bool with_role) {
  std::string role;
  if (with_role && s.Role != 0) {
    const MyBookChar unit[2] = {s.Role, 0};
    role = " " + Utf8(unit);
  }
  std::printf("%s%d%s: %s | %s\n", indent, s.SentenceId, role.c_str(),
              Utf8(book.GetString(s.English.Offset)).c_str(),
              Utf8(book.GetString(s.Chinese.Offset)).c_str());
}

void PrintLesson(const CMyBook& book, const tagLessonInfo& lesson) {
  std::printf("lesson %d: %s / %s\n", lesson.LessonId,
              Title(lesson.LessonEn).c_str(), Title(lesson.LessonCn).c_str());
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
                Title(article.ReadingTitleEn).c_str());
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
  if (!book.Load(BookPath(argv[1]).data(), password ? 1 : 0,
                 reinterpret_cast<const unsigned char*>(password))) {
    std::fprintf(stderr, "%s: not a book%s\n", argv[1],
                 password ? ", or not this password" : "");
    return 1;
  }
  const tagBookInfo* info = book.GetBook();
  std::printf("%s: book %d \"%s\", grade %d, %zu lessons\n", argv[1],
              info->BookId, Title(info->BookName).c_str(), info->Grade,
              info->Lessons.size());
  for (const tagLessonInfo& lesson : info->Lessons) PrintLesson(book, lesson);
  return 0;
}
