// Two spaces of indent per level; each sentence one numbered block.
#include "content/book_view.h"

#include <algorithm>
#include <string>

#include "content/image_strings.h"

namespace mybook::content {

namespace {

std::string Count(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

class Viewer {
 public:
  Viewer(const unsigned char* image, std::uint32_t length,
         const ViewOptions& options, std::ostream& out)
      : image_(image), length_(length), options_(options), out_(out) {}

  void Header(const tagBookInfo& book) {
    out_ << "Book " << book.BookId << ": " << Title(book.BookName) << '\n'
         << "  Grade: " << book.Grade << '\n';
    if (options_.all) Reserves(book, "  ");
    out_ << "  Lessons: " << book.Lessons.size() << '\n';
  }

  void Lesson(std::size_t number, const tagLessonInfo& lesson) {
    out_ << "\nLesson " << number << " (id " << lesson.LessonId << "): "
         << Title(lesson.LessonEn) << '\n'
         << "  Chinese title: " << Title(lesson.LessonCn) << '\n';
    if (options_.all) Reserves(lesson, "  ");

    out_ << "  Key sentences: " << lesson.KeySentences.size() << '\n';
    Sentences(lesson.KeySentences, "    ", 0);

    out_ << "  Dialogs: " << lesson.Dialogs.size() << '\n';
    for (std::size_t d = 0; d < lesson.Dialogs.size(); ++d) {
      const tagDialogInfo& dialog = lesson.Dialogs[d];
      out_ << "    Dialog " << d + 1 << " (id " << dialog.DialogId
           << "): " << Count(dialog.Sentences.size(), "sentence") << '\n';
      Sentences(dialog.Sentences, "      ", kRole);
    }

    out_ << "  Free dialog: " << lesson.FreeDialog.size() << '\n';
    Sentences(lesson.FreeDialog, "    ", kRole);

    out_ << "  Reading articles: " << lesson.ReadingArticles.size() << '\n';
    for (std::size_t a = 0; a < lesson.ReadingArticles.size(); ++a) {
      const tagReadingArticleInfo& article = lesson.ReadingArticles[a];
      out_ << "    Article " << a + 1 << " (id " << article.ReadingArticleId
           << "): " << Title(article.ReadingTitleEn) << '\n';
      for (std::size_t p = 0; p < article.Paragraphs.size(); ++p) {
        out_ << "      Paragraph " << p + 1 << ": "
             << Count(article.Paragraphs[p].size(), "sentence") << '\n';
        Sentences(article.Paragraphs[p], "        ", 0);
      }
    }
  }

 private:
  enum Extras { kRole = 1 };

  std::string Show(std::u16string_view units) const {
    return ShowText(units, options_.controls);
  }

  std::string Title(const MyBookChar* title) const {
    const MyBookChar* end = std::find(title, title + kMyBookTitleUnits, 0);
    return Show(std::u16string(title, end));
  }

  template <class Record>
  void Reserves(const Record& r, const char* indent) {
    out_ << indent << "Reserved: " << r.Reserve1 << ' ' << r.Reserve2 << ' '
         << r.Reserve3 << ' ' << r.Reserve4 << '\n';
  }

  void Text(const char* indent, const char* label, const StringRef& ref) {
    const ImageString text = ReadImageString(image_, length_, ref.Offset);
    out_ << indent << label << Show(text.units);
    if (!text.inside) {
      out_ << "(offset " << ref.Offset << " lies outside the image)";
    } else if (!text.terminated) {
      out_ << " (no NUL before the end of the image)";
    }
    out_ << '\n';
  }

  void Sentences(const std::vector<tagSentenceBinary>& list,
                 const std::string& indent, int extras) {
    const std::string inner = indent + "   ";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const tagSentenceBinary& s = list[i];
      out_ << indent << i + 1 << ". id " << s.SentenceId;
      // Dialogs have speakers; elsewhere a role shows only when one is set.
      if ((extras & kRole) || s.Role != 0) {
        out_ << ", role " << Show(std::u16string(1, static_cast<char16_t>(s.Role)));
      }
      if (options_.all) out_ << ", interval " << s.Interval;
      out_ << '\n';
      Text(inner.c_str(), "English: ", s.English);
      Text(inner.c_str(), "Part English: ", s.PartEnglish);
      Text(inner.c_str(), "Chinese: ", s.Chinese);
      if (options_.all) Text(inner.c_str(), "ASR grammar: ", s.AsrBnf);
      Text(inner.c_str(), "Wave file: ", s.WaveFileName);
      if (options_.all) Reserves(s, inner.c_str());
    }
  }

  const unsigned char* image_;
  std::uint32_t length_;
  const ViewOptions& options_;
  std::ostream& out_;
};

}  // namespace

void PrintBookView(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, const ViewOptions& options,
                   std::ostream& out) {
  Viewer viewer(image, length, options, out);
  viewer.Header(book);
  for (std::size_t l = 0; l < book.Lessons.size(); ++l) {
    if (options.lesson == 0 || options.lesson == l + 1) {
      viewer.Lesson(l + 1, book.Lessons[l]);
    }
  }
}

}  // namespace mybook::content
