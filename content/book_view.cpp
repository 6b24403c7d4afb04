// Two spaces of indent per level; each sentence one numbered block.
#include "content/book_view.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "content/image_strings.h"
#include "image/record_fields.h"

namespace mybook::content {

namespace {

// The fields each block's heading line names, which the view writes by
// hand; the field list gives every other field's line.
template <class Record, std::size_t N>
constexpr bool HeadingIs(const char* const (&names)[N]) {
  return FieldsShownAre<show::View, Record, show::View::kHeading>(names);
}
constexpr const char* kBookHeading[] = {"BookId", "BookName"};
constexpr const char* kLessonHeading[] = {"LessonId", "LessonEn"};
constexpr const char* kDialogHeading[] = {"DialogId"};
constexpr const char* kArticleHeading[] = {"ReadingArticleId",
                                           "ReadingTitleEn"};
constexpr const char* kSentenceHeading[] = {"SentenceId", "Interval", "Role"};
// Ties these name lists to the field list, so a heading field added or dropped there stops the
// build. The check compares names only: Header, Lesson and Sentences write the heading values by
// hand and have to be changed along with the arrays.
static_assert(HeadingIs<tagBookInfo>(kBookHeading) &&
                  HeadingIs<tagLessonInfo>(kLessonHeading) &&
                  HeadingIs<tagDialogInfo>(kDialogHeading) &&
                  HeadingIs<tagReadingArticleInfo>(kArticleHeading) &&
                  HeadingIs<tagSentenceBinary>(kSentenceHeading),
              "a heading line of the view names the fields the list gives it");

// "head: value", or "head:" for an empty value: no line ends in a space.
std::string Labelled(const std::string& head, const std::string& value) {
  return value.empty() ? head + ":" : head + ": " + value;
}

// Plural by adding an s, for every count but 1: "0 sentences", "1 sentence", "2 sentences".
std::string Count(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Prints one book to one stream. The image has to be the one the records were parsed from, since
// texts are looked up in it by offset only when their line is written.
class Viewer {
 public:
  Viewer(const unsigned char* image, std::uint32_t length,
         const ViewOptions& options, std::ostream& out)
      : image_(image), length_(length), options_(options), out_(out) {}

  void Header(const tagBookInfo& book) {
    out_ << Labelled("Book " + std::to_string(book.BookId), Title(book.BookName)) << '\n';
    Lines(book, "  ");
    // The size of the whole book, even when the options pick a single lesson to print.
    out_ << "  Lessons: " << book.Lessons.size() << '\n';
  }

  // `number` is the lesson's place in the book counted from 1, shown beside its stored id.
  void Lesson(std::size_t number, const tagLessonInfo& lesson) {
    out_ << '\n'
         << Labelled("Lesson " + std::to_string(number) + " (id " +
                         std::to_string(lesson.LessonId) + ")",
                     Title(lesson.LessonEn))
         << '\n';
    Lines(lesson, "  ");

    out_ << "  Key sentences: " << lesson.KeySentences.size() << '\n';
    Sentences(lesson.KeySentences, "    ", 0);

    out_ << "  Dialogs: " << lesson.Dialogs.size() << '\n';
    for (std::size_t d = 0; d < lesson.Dialogs.size(); ++d) {
      const tagDialogInfo& dialog = lesson.Dialogs[d];
      out_ << "    Dialog " << d + 1 << " (id " << dialog.DialogId
           << "): " << Count(dialog.Sentences.size(), "sentence") << '\n';
      Lines(dialog, "      ");
      Sentences(dialog.Sentences, "      ", kRole);
    }

    out_ << "  Free dialog: " << lesson.FreeDialog.size() << '\n';
    Sentences(lesson.FreeDialog, "    ", kRole);

    out_ << "  Reading articles: " << lesson.ReadingArticles.size() << '\n';
    for (std::size_t a = 0; a < lesson.ReadingArticles.size(); ++a) {
      const tagReadingArticleInfo& article = lesson.ReadingArticles[a];
      out_ << Labelled("    Article " + std::to_string(a + 1) + " (id " +
                           std::to_string(article.ReadingArticleId) + ")",
                       Title(article.ReadingTitleEn))
           << '\n';
      Lines(article, "      ");
      for (std::size_t p = 0; p < article.Paragraphs.size(); ++p) {
        out_ << "      Paragraph " << p + 1 << ": "
             << Count(article.Paragraphs[p].size(), "sentence") << '\n';
        Sentences(article.Paragraphs[p], "        ", 0);
      }
    }
  }

 private:
  // Bits for the `extras` argument of Sentences; 0 asks for none.
  enum Extras { kRole = 1 };

  std::string Show(std::u16string_view units) const {
    return ShowText(units, options_.controls);
  }

  // `title` must point at kMyBookTitleUnits readable units. The search for the 0 stops at that
  // bound, so a title that fills its array without a 0 is shown whole.
  std::string Title(const MyBookChar* title) const {
    const MyBookChar* end = std::find(title, title + kMyBookTitleUnits, 0);
    return Show(std::u16string(title, end));
  }

  // The lines the field list gives `record`'s fields, in list order; the
  // numbers of one label share its line.
  template <class Record>
  void Lines(const Record& record, const std::string& indent) {
    Lines(record, indent, std::make_index_sequence<kFieldCount<Record>>());
  }

  template <class Record, std::size_t... I>
  void Lines(const Record& record, const std::string& indent,
             std::index_sequence<I...>) {
    // The line being gathered: a null label means none is pending, and `values` counts only while
    // a label is set.
    const char* label = nullptr;
    std::string values;
    auto flush = [&] {
      if (label != nullptr) out_ << Labelled(indent + label, values) << '\n';
      label = nullptr;
    };
    // `index` arrives as an integral_constant, so its value can serve as a template argument and
    // the choice by `view` is made at compile time. Heading fields fall through here without
    // output.
    auto add = [&](auto index) {
      constexpr show::View view = Shown<show::View, Record, index>();
      if constexpr (view.where == show::View::kLine ||
                    view.where == show::View::kAll) {
        static_assert(view.label != nullptr, "a view line has a label");
        if (view.where == show::View::kAll && !options_.all) return;
        auto line = [&](const char*, const auto& value) {
          if constexpr (std::is_same_v<FieldType<decltype(value)>, StringRef>) {
            // Text writes straight to the stream, so numbers gathered before it must go out first
            // or they would appear below it.
            flush();
            Text(indent, view.label, value);
          } else {
            const std::string text = ValueText(value);
            // Neighbours with one label are joined: values 3 and 5 under the label "X" give "X: 3
            // 5". A text or another label in between ends the line, and a later "X" starts a new
            // one.
            if (label != nullptr && SameText(label, view.label)) {
              values += ' ' + text;
            } else {
              flush();
              label = view.label;
              values = text;
            }
          }
        };
        VisitField(record, kFieldAt<Record, index>, line);
      }
    };
    (add(std::integral_constant<std::size_t, I>()), ...);
    // The last gathered line has no following field to push it out.
    flush();
  }

  // Only numbers, code units and titles have lines of values: another field
  // does not compile.
  template <class T>
  std::string ValueText(const T& value) const {
    // Comes before the number branch, which would print a unit as its numeric value instead of as
    // text.
    if constexpr (std::is_same_v<T, MyBookChar>) {
      return Show(std::u16string(1, static_cast<char16_t>(value)));
    } else if constexpr (kIsTitle<T>) {
      return Title(value);
    } else {
      static_assert(std::is_integral_v<T>, "a number");
      return std::to_string(value);
    }
  }

  void Text(const std::string& indent, const char* label, const StringRef& ref) {
    const ImageString text = ReadImageString(image_, length_, ref.Offset);
    std::string value = Show(text.units);
    // An offset outside the image replaces the value altogether, while a text cut off by the
    // image's end keeps the units that were read and gets a note.
    if (!text.inside) {
      value = "(offset " + std::to_string(ref.Offset) + " lies outside the image)";
    } else if (!text.terminated) {
      value += " (no NUL before the end of the image)";
    }
    out_ << Labelled(indent + label, value) << '\n';
  }

  void Sentences(const std::vector<tagSentenceBinary>& list,
                 const std::string& indent, int extras) {
    // Three spaces match the width of "1. ", so the lines of sentences 1 to 9 sit under their
    // "id"; from 10 on they fall one column short of it.
    const std::string inner = indent + "   ";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const tagSentenceBinary& s = list[i];
      out_ << indent << i + 1 << ". id " << s.SentenceId;
      // Dialogs have speakers; elsewhere a role shows only when one is set.
      if ((extras & kRole) || s.Role != 0) {
        // Built with a count of 1, so that a role of 0 in a dialog still reaches Show as one unit
        // and not as an empty text.
        out_ << ", role " << Show(std::u16string(1, static_cast<char16_t>(s.Role)));
      }
      // Interval is a heading field, which Lines passes over, so the `all` option has to be tested
      // here as well.
      if (options_.all) out_ << ", interval " << s.Interval;
      out_ << '\n';
      Lines(s, inner);
    }
  }

  const unsigned char* image_;
  std::uint32_t length_;
  // Held by reference, like the stream below: both must outlive the viewer.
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
    // 0 prints every lesson; any other value is a place counted from 1, not a LessonId. In a book
    // of 3 lessons, 2 prints the second, and 5 prints the book's header alone.
    if (options.lesson == 0 || options.lesson == l + 1) {
      viewer.Lesson(l + 1, book.Lessons[l]);
    }
  }
}

}  // namespace mybook::content
