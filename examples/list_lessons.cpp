// Loads a book and prints its lessons with the English text of every key
// sentence. Without an argument it first writes a small sample book.
//
//   list_lessons [book.dat]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <utf8.h>

#include "book/MyBook.h"
#include "testing/book_builder.h"

namespace {

// Strings may start at odd offsets, so their units are read bytewise.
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
  utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  return out;
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

std::string WriteSampleBook() {
  mybook::BookImageBuilder builder;
  tagBookInfo book;
  book.BookId = 7;
  mybook::SetTitle(book.BookName, u"Book One");
  book.Grade = 3;
  const char16_t* lines[][2] = {{u"Greetings", u"问候"},
                                {u"At school", u"在学校"}};
  int id = 1;
  for (const auto& titles : lines) {
    tagLessonInfo& lesson = book.Lessons.emplace_back();
    lesson.LessonId = id;
    mybook::SetTitle(lesson.LessonEn, titles[0]);
    mybook::SetTitle(lesson.LessonCn, titles[1]);
    tagSentenceBinary s;
    s.SentenceId = 100 * id + 1;
    s.English.Offset = builder.AddString(id == 1 ? u"Good morning." : u"Open your book.");
    s.Chinese.Offset = builder.AddString(id == 1 ? u"早上好。" : u"打开你的书。");
    lesson.KeySentences.push_back(s);
    ++id;
  }
  const std::vector<unsigned char> image = builder.Build(&book);
  const std::string path = "sample_book.dat";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : WriteSampleBook();
  CMyBook book;
  if (!book.Load(reinterpret_cast<const MyBookChar*>(Utf16(path).c_str()), 0,
                 nullptr)) {
    std::fprintf(stderr, "%s: not a book\n", path.c_str());
    return 1;
  }
  const tagBookInfo* info = book.GetBook();
  std::printf("%s: book %d \"%s\", grade %d, %zu lessons\n", path.c_str(),
              info->BookId, Utf8(info->BookName, kMyBookTitleUnits).c_str(),
              info->Grade, info->Lessons.size());
  for (const tagLessonInfo& lesson : info->Lessons) {
    std::printf("lesson %d: %s / %s\n", lesson.LessonId,
                Utf8(lesson.LessonEn, kMyBookTitleUnits).c_str(),
                Utf8(lesson.LessonCn, kMyBookTitleUnits).c_str());
    for (const tagSentenceBinary& s : lesson.KeySentences) {
      std::printf("  %d: %s  %s\n", s.SentenceId,
                  Utf8(book.GetString(s.English.Offset)).c_str(),
                  Utf8(book.GetString(s.Chinese.Offset)).c_str());
    }
  }
  return 0;
}
