// Labelled lines, one value each, indented under a heading per block.
#include "tools/booktool/book_info.h"

#include <iomanip>
#include <string>

#include "image/record_region.h"
#include "image/sentence_walk.h"
#include "tools/booktool/image_strings.h"
#include "tools/booktool/text_codec.h"

namespace mybook::booktool {

namespace {

// Sizes summed over the lessons handed to Add. PrintBookInfo keeps one for the whole book and a
// fresh one per lesson, so both kinds of block are counted by the same code.
struct Counts {
  std::uint64_t lessons = 0;
  std::uint64_t key_sentences = 0;
  std::uint64_t dialogs = 0;
  std::uint64_t dialog_sentences = 0;
  std::uint64_t free_dialog = 0;
  std::uint64_t articles = 0;
  std::uint64_t paragraphs = 0;
  std::uint64_t reading_sentences = 0;

  void Add(const tagLessonInfo& l) {
    ++lessons;
    key_sentences += l.KeySentences.size();
    dialogs += l.Dialogs.size();
    for (const tagDialogInfo& d : l.Dialogs) dialog_sentences += d.Sentences.size();
    free_dialog += l.FreeDialog.size();
    articles += l.ReadingArticles.size();
    for (const tagReadingArticleInfo& a : l.ReadingArticles) {
      paragraphs += a.Paragraphs.size();
      // A paragraph is itself the list of its sentences, so paragraphs of 2 and 3 sentences add 2
      // to paragraphs and 5 to reading_sentences.
      for (const auto& p : a.Paragraphs) reading_sentences += p.size();
    }
  }
};

template <class Value>
void Line(std::ostream& out, const char* label, const Value& value) {
  // setw holds for the next item only, so the label is padded to 25 columns and the value keeps
  // its own width. A longer label is not cut; it pushes its colon out of line.
  out << '\t' << std::left << std::setw(25) << label << ": " << value << '\n';
}

// Leaves out the lesson count, which would be 1 in a lesson's block; the book's block prints it
// separately.
void PrintSections(std::ostream& out, const Counts& c) {
  Line(out, "Key sentences", c.key_sentences);
  Line(out, "Dialogs", c.dialogs);
  Line(out, "Dialog sentences", c.dialog_sentences);
  Line(out, "Free dialog sentences", c.free_dialog);
  Line(out, "Reading articles", c.articles);
  Line(out, "Paragraphs", c.paragraphs);
  Line(out, "Reading sentences", c.reading_sentences);
}

}  // namespace

// One overload per kind of node, so the same call works at each level of the tree; a lone sentence
// answers 1.
std::size_t SentenceCount(const tagSentenceBinary&) { return 1; }
std::size_t SentenceCount(const std::vector<tagSentenceBinary>& paragraph) {
  return paragraph.size();
}
std::size_t SentenceCount(const tagDialogInfo& dialog) {
  return dialog.Sentences.size();
}
std::size_t SentenceCount(const tagReadingArticleInfo& article) {
  std::size_t n = 0;
  for (const auto& p : article.Paragraphs) n += p.size();
  return n;
}
std::size_t SentenceCount(const tagLessonInfo& lesson) {
  // Key sentences and free dialog are flat lists; dialogs and articles are summed through their
  // own overloads. With 3 key sentences, 2 free ones, a dialog of 4 and an article with paragraphs
  // of 2 and 1, the result is 12.
  std::size_t n = lesson.KeySentences.size() + lesson.FreeDialog.size();
  for (const tagDialogInfo& d : lesson.Dialogs) n += SentenceCount(d);
  for (const tagReadingArticleInfo& a : lesson.ReadingArticles) n += SentenceCount(a);
  return n;
}

void PrintBookInfo(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, std::ostream& out) {
  Counts total;
  for (const tagLessonInfo& l : book.Lessons) total.Add(l);
  std::uint64_t refs = 0;
  std::uint64_t outside = 0;
  std::uint64_t unterminated = 0;
  // Counts references, not distinct strings: two references to one offset add 2. The two problem
  // counts exclude each other, since the terminator is looked at only when the offset lies inside
  // the image.
  ForEachSentence(book, [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) {
      ++refs;
      const ImageString text = ReadImageString(image, length, ref.Offset);
      if (!text.inside) ++outside;
      else if (!text.terminated) ++unterminated;
    });
  });
  const std::uint64_t region = RecordRegionSize(book);

  out << "Book information:\n";
  Line(out, "Book identifier", book.BookId);
  Line(out, "Book name", DisplayText(TitleText(book.BookName)));
  Line(out, "Grade", book.Grade);
  Line(out, "Reserved", std::to_string(book.Reserve1) + " " +
                            std::to_string(book.Reserve2) + " " +
                            std::to_string(book.Reserve3) + " " +
                            std::to_string(book.Reserve4));
  Line(out, "Image size", std::to_string(length) + " bytes");
  Line(out, "Record region size", std::to_string(region) + " bytes");
  Line(out, "String pool size", std::to_string(length - region) + " bytes");
  Line(out, "Lessons", total.lessons);
  PrintSections(out, total);
  Line(out, "String references", refs);
  Line(out, "Outside the image", outside);
  Line(out, "Without NUL in the image", unterminated);

  for (std::size_t i = 0; i < book.Lessons.size(); ++i) {
    const tagLessonInfo& l = book.Lessons[i];
    Counts counts;
    counts.Add(l);
    out << "\nLesson " << i + 1 << ":\n";
    Line(out, "Lesson identifier", l.LessonId);
    Line(out, "English title", DisplayText(TitleText(l.LessonEn)));
    Line(out, "Chinese title", DisplayText(TitleText(l.LessonCn)));
    PrintSections(out, counts);
  }
}

}  // namespace mybook::booktool
