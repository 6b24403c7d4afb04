// Labelled lines, one value each, indented under a heading per block.
#include "content/book_info.h"

#include <iomanip>
#include <string>
#include <tuple>
#include <utility>

#include "content/image_strings.h"
#include "content/text_codec.h"
#include "image/record_fields.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace mybook::content {

namespace {

// Summarises a book already read into a tree, once as JSON and once as text. Both reports tally
// the lists of all lessons into one Counts, sort the sentences' string references by how they lie
// in the image, and take the size of the record region. They then go over the lessons again with a
// fresh Counts for each. Which record fields appear is settled at compile time by the field lists,
// so the two outputs cover the same fields. The SentenceCount overloads stand apart from the
// reports and measure a single element.
struct Counts {
  std::uint64_t lessons = 0;
  std::uint64_t key_sentences = 0;
  std::uint64_t dialogs = 0;
  std::uint64_t dialog_sentences = 0;
  std::uint64_t free_dialog = 0;
  std::uint64_t articles = 0;
  std::uint64_t paragraphs = 0;
  std::uint64_t reading_sentences = 0;

  // Adds to what is already there and never resets, so one object fed every lesson holds the
  // book's totals and a new one fed a single lesson holds that lesson's. An article with
  // paragraphs of 2 and 3 sentences adds 1 article, 2 paragraphs and 5 reading sentences.
  void Add(const tagLessonInfo& l) {
    ++lessons;
    key_sentences += l.KeySentences.size();
    dialogs += l.Dialogs.size();
    for (const tagDialogInfo& d : l.Dialogs) dialog_sentences += d.Sentences.size();
    free_dialog += l.FreeDialog.size();
    articles += l.ReadingArticles.size();
    for (const tagReadingArticleInfo& a : l.ReadingArticles) {
      paragraphs += a.Paragraphs.size();
      for (const auto& p : a.Paragraphs) reading_sentences += p.size();
    }
  }
};

template <class Value>
void Line(std::ostream& out, const char* label, const Value& value) {
  // The width pads only the label that follows it, while std::left stays set on the caller's
  // stream. A label over 25 characters is not cut but pushes its colon out of line.
  out << '\t' << std::left << std::setw(25) << label << ": " << value << '\n';
}

std::string InfoValue(std::int32_t v) { return std::to_string(v); }
Json JsonValue(std::int32_t v) { return Json(v); }
// Taking the array by reference keeps its length in the type, so only a full title field matches
// this overload.
Json JsonValue(const MyBookChar (&title)[kMyBookTitleUnits]) {
  return TextToJson(TitleText(title));
}
std::string InfoValue(const MyBookChar (&title)[kMyBookTitleUnits]) {
  return DisplayText(TitleText(title));
}

// A field's info label, from its field list: null leaves the field out,
// and fields of one label share its line, their values apart by a space.
template <class Record, std::size_t I>
constexpr const char* kInfoLabel = Shown<show::Info, Record, I>().label;

// Only numbers and titles have lines: a label on another field does not
// compile.
template <class Record, std::size_t... I>
void PrintFields(std::ostream& out, const Record& record,
                 std::index_sequence<I...>) {
  // The line being gathered is held back until a field with another label turns up, since a later
  // field may still add to it.
  std::string label;
  std::string values;
  auto flush = [&] {
    if (!label.empty()) Line(out, label.c_str(), values);
  };
  // The index arrives as a type, not a plain number, so it can serve as a template argument. For a
  // field without a label the body is discarded at compile time, so lists need no InfoValue
  // overload.
  auto add = [&](auto index) {
    constexpr const char* next = kInfoLabel<Record, index>;
    if constexpr (next != nullptr) {
      const std::string value =
          InfoValue(record.*kFieldAt<Record, index>.member);
      // Labels are compared by their text, and only with the pending one: values 3 and 7 under one
      // label print as "3 7", but the same label after a different one starts a new line. Fields
      // without a label in between do not break the run.
      if (label == next) {
        values += " " + value;
      } else {
        flush();
        label = next;
        values = value;
      }
    }
  };
  (add(std::integral_constant<std::size_t, I>()), ...);
  // The last label has no successor to push it out; without this its line would be lost.
  flush();
}

template <class Record>
void PrintFields(std::ostream& out, const Record& record) {
  PrintFields(out, record, std::make_index_sequence<kFieldCount<Record>>());
}

// Leaves out the lesson count, which makes sense only for the whole book and is printed by the
// caller.
void PrintSections(std::ostream& out, const Counts& c) {
  Line(out, "Key sentences", c.key_sentences);
  Line(out, "Dialogs", c.dialogs);
  Line(out, "Dialog sentences", c.dialog_sentences);
  Line(out, "Free dialog sentences", c.free_dialog);
  Line(out, "Reading articles", c.articles);
  Line(out, "Paragraphs", c.paragraphs);
  Line(out, "Reading sentences", c.reading_sentences);
}

// The fields of a record that have info lines, under their field names.
template <class Record, std::size_t... I>
void AddFields(Json* j, const Record& record, std::index_sequence<I...>) {
  // Unlike the text lines, each field keeps its own key here, even where several share a label.
  auto add = [&](auto index) {
    if constexpr (kInfoLabel<Record, index> != nullptr) {
      const auto& field = kFieldAt<Record, index>;
      (*j)[field.name] = JsonValue(record.*field.member);
    }
  };
  (add(std::integral_constant<std::size_t, I>()), ...);
}

template <class Record>
void AddFields(Json* j, const Record& record) {
  AddFields(j, record, std::make_index_sequence<kFieldCount<Record>>());
}

void AddSections(Json* j, const Counts& c) {
  (*j)["KeySentences"] = c.key_sentences;
  (*j)["Dialogs"] = c.dialogs;
  (*j)["DialogSentences"] = c.dialog_sentences;
  (*j)["FreeDialog"] = c.free_dialog;
  (*j)["ReadingArticles"] = c.articles;
  (*j)["Paragraphs"] = c.paragraphs;
  (*j)["ReadingSentences"] = c.reading_sentences;
}

// The references of `book` by what became of them.
struct RefCounts {
  // Counts references, not distinct strings: two that point at one offset count as 2. The other
  // two counters never overlap, so refs less both is the number of strings that end inside the
  // image.
  std::uint64_t refs = 0;
  std::uint64_t outside = 0;
  std::uint64_t unterminated = 0;
};

RefCounts CountRefs(const tagBookInfo& book, const unsigned char* image,
                    std::uint32_t length) {
  RefCounts c;
  // One finder serves the whole walk, so references to the same stretch of the image can share its
  // work.
  ImageStringFinder strings(image, length);
  ForEachSentence(book, [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) {
      ++c.refs;
      const ImageStringBytes text = strings.Find(ref.Offset);
      // Being outside is tested first, so such a reference is not also counted as lacking its NUL.
      if (!text.inside) ++c.outside;
      else if (!text.terminated) ++c.unterminated;
    });
  });
  return c;
}

}  // namespace

// Lets code written for any element type, such as the diff's added and removed entries, ask a lone
// sentence too.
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
// Covers the same four groups as Counts: 2 key sentences, 1 free dialog sentence, a dialog of 4
// and an article with paragraphs of 3 and 1 give 11.
std::size_t SentenceCount(const tagLessonInfo& lesson) {
  std::size_t n = lesson.KeySentences.size() + lesson.FreeDialog.size();
  for (const tagDialogInfo& d : lesson.Dialogs) n += SentenceCount(d);
  for (const tagReadingArticleInfo& a : lesson.ReadingArticles) n += SentenceCount(a);
  return n;
}

Json BookInfoJson(const tagBookInfo& book, const unsigned char* image,
                  std::uint32_t length) {
  Counts total;
  for (const tagLessonInfo& l : book.Lessons) total.Add(l);
  const RefCounts refs = CountRefs(book, image, length);
  const std::uint64_t region = RecordRegionSize(book);
  Json j = Json::object();
  AddFields(&j, book);
  j["ImageSize"] = length;
  j["RecordRegionSize"] = region;
  // The pool is whatever follows the records: 1000 bytes with a region of 300 leave 700. The
  // subtraction is unsigned and relies on the region fitting within length.
  j["StringPoolSize"] = length - region;
  j["LessonCount"] = total.lessons;
  AddSections(&j, total);
  j["StringReferences"] = refs.refs;
  j["OutsideTheImage"] = refs.outside;
  j["WithoutNulInTheImage"] = refs.unterminated;
  // Made an array up front so that a book without lessons yields an empty list, not null.
  Json lessons = Json::array();
  for (const tagLessonInfo& l : book.Lessons) {
    Json lesson = Json::object();
    AddFields(&lesson, l);
    Counts counts;
    counts.Add(l);
    AddSections(&lesson, counts);
    lessons.push_back(std::move(lesson));
  }
  j["Lessons"] = std::move(lessons);
  return j;
}

void PrintBookInfo(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, std::ostream& out) {
  Counts total;
  for (const tagLessonInfo& l : book.Lessons) total.Add(l);
  const RefCounts refs = CountRefs(book, image, length);
  const std::uint64_t region = RecordRegionSize(book);

  out << "Book information:\n";
  PrintFields(out, book);
  // The unit is joined to the number beforehand because Line takes a single value.
  Line(out, "Image size", std::to_string(length) + " bytes");
  Line(out, "Record region size", std::to_string(region) + " bytes");
  Line(out, "String pool size", std::to_string(length - region) + " bytes");
  Line(out, "Lessons", total.lessons);
  PrintSections(out, total);
  Line(out, "String references", refs.refs);
  Line(out, "Outside the image", refs.outside);
  Line(out, "Without NUL in the image", refs.unterminated);

  for (std::size_t i = 0; i < book.Lessons.size(); ++i) {
    const tagLessonInfo& l = book.Lessons[i];
    Counts counts;
    counts.Add(l);
    // Lessons are numbered from 1 by position, not by their ids, as in the diff's places.
    out << "\nLesson " << i + 1 << ":\n";
    PrintFields(out, l);
    PrintSections(out, counts);
  }
}

}  // namespace mybook::content
