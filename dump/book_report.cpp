// FormatBookReport. Every list is walked in order and every element printed;
// the labels, rules and empty lines below are the report's fixed text, and
// nothing else is written between them.
#include "dump/book_report.h"

#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "image/record_fields.h"

namespace mybook {

namespace {

// Labels as views of known length: a view made from a pointer would count
// its units on every line.
using namespace std::string_view_literals;

constexpr std::u16string_view kKeySentencesHeading = u"重点句子";
constexpr std::u16string_view kDialogPracticeHeading = u"对话练习";
constexpr std::u16string_view kFreeDialogHeading = u"自由对话";
constexpr std::u16string_view kReadingHeading = u"阅读理解";

// Closes key, dialog and free-dialog sentences; reading sentences have a
// shorter rule.
constexpr std::u16string_view kSentenceRule = u"-----------------------\r\n";
constexpr std::u16string_view kReadingSentenceRule =
    u"---------------------\r\n";

// The labels of the lines a record's block opens with, one per field of its
// field list in the same order; an empty label leaves the field out (the
// lesson's Aux fields, and the lists, which have sections of their own).
// A sentence's lines come in an order of their own and are written below.
template <class Record>
struct ReportLabels;

template <>
struct ReportLabels<tagBookInfo> {
  static constexpr std::u16string_view kLabels[] = {
      u"BookId:",   u"BookName:", u"Grade:",    u"Reserve1:",
      u"Reserve2:", u"Reserve3:", u"Reserve4:", {}};
};

template <>
struct ReportLabels<tagLessonInfo> {
  static constexpr std::u16string_view kLabels[] = {
      u"LessonId:", u"LessonEn:", u"LessonCn:", {}, {}, u"Reserve1:",
      u"Reserve2:", u"Reserve3:", u"Reserve4:", {}, {}, {}, {}};
};

template <>
struct ReportLabels<tagDialogInfo> {
  static constexpr std::u16string_view kLabels[] = {u"DialogId:", {}};
};

template <>
struct ReportLabels<tagReadingArticleInfo> {
  static constexpr std::u16string_view kLabels[] = {u"ReadingArticleId:",
                                                    u"ReadingTitleEn:", {}};
};

template <class Record>
constexpr bool kOneLabelPerField =
    std::size(ReportLabels<Record>::kLabels) == kFieldCount<Record>;
static_assert(kOneLabelPerField<tagBookInfo> &&
                  kOneLabelPerField<tagLessonInfo> &&
                  kOneLabelPerField<tagDialogInfo> &&
                  kOneLabelPerField<tagReadingArticleInfo>,
              "every field of a record has its label, or an empty one");

constexpr bool kWithPartEnglish = true;
constexpr bool kWithoutPartEnglish = false;

class ReportFormatter {
 public:
  ReportFormatter(const unsigned char* image, std::uint32_t image_len,
                  Utf16Text* out)
      : image_(image), image_len_(image_len), out_(out) {}

  void Book(const tagBookInfo& book) {
    LabelledFields(book);
    out_->Append(u"--------------------\r\n"sv);
    for (const tagLessonInfo& lesson : book.Lessons) Lesson(lesson);
  }

 private:
  void Lesson(const tagLessonInfo& lesson) {
    out_->Append(u"\r\n\r\n\r\n"sv);
    LabelledFields(lesson);
    out_->Append(u"================================================\r\n"sv);

    Heading(kKeySentencesHeading);
    for (const tagSentenceBinary& s : lesson.KeySentences) KeySentence(s);
    out_->Append(u"\r\n"sv);

    // Each dialog closes with an empty line; the section adds none.
    Heading(kDialogPracticeHeading);
    for (const tagDialogInfo& dialog : lesson.Dialogs) {
      LabelledFields(dialog);
      out_->Append(u"----------------------\r\n"sv);
      for (const tagSentenceBinary& s : dialog.Sentences) DialogSentence(s);
      out_->Append(u"\r\n"sv);
    }

    Heading(kFreeDialogHeading);
    for (const tagSentenceBinary& s : lesson.FreeDialog) {
      Role(s);
      Strings(s, kWithoutPartEnglish, kSentenceRule);
    }
    out_->Append(u"\r\n"sv);

    Heading(kReadingHeading);
    for (const tagReadingArticleInfo& article : lesson.ReadingArticles) {
      LabelledFields(article);
      out_->Append(u"-----------\r\n"sv);
      for (const std::vector<tagSentenceBinary>& paragraph :
           article.Paragraphs) {
        for (const tagSentenceBinary& s : paragraph) {
          Strings(s, kWithoutPartEnglish, kReadingSentenceRule);
        }
        out_->Append(u"\r\n\r\n"sv);
      }
      out_->Append(u"\r\n"sv);
    }
  }

  void KeySentence(const tagSentenceBinary& s) {
    Number(u"SentenceId:"sv, s.SentenceId);
    Number(u"Interval:"sv, s.Interval);
    Reserves(s.Reserve1, s.Reserve2, s.Reserve3, s.Reserve4);
    Strings(s, kWithPartEnglish, kSentenceRule);
  }

  void DialogSentence(const tagSentenceBinary& s) {
    Number(u"SentenceId:"sv, s.SentenceId);
    Role(s);
    Number(u"Interval:"sv, s.Interval);
    Reserves(s.Reserve1, s.Reserve2, s.Reserve3, s.Reserve4);
    Strings(s, kWithoutPartEnglish, kSentenceRule);
  }

  // The string lines of a sentence and its closing rule. Only key sentences
  // print PartEnglish, and they print it after Chinese.
  void Strings(const tagSentenceBinary& s, bool part_english,
               std::u16string_view rule) {
    String(u"English sentence:"sv, s.English.Offset);
    String(u"Chinese sentence:"sv, s.Chinese.Offset);
    if (part_english) String(u"PartEnglish sentence:"sv, s.PartEnglish.Offset);
    String(u"AsrBnf sentence:"sv, s.AsrBnf.Offset);
    String(u"WaveFileName:"sv, s.WaveFileName.Offset);
    out_->Append(rule);
  }

  // The labelled lines of `record`'s fields, in field list order.
  template <class Record>
  void LabelledFields(const Record& record) {
    LabelledFields(record, std::make_index_sequence<kFieldCount<Record>>());
  }

  template <class Record, std::size_t... I>
  void LabelledFields(const Record& record, std::index_sequence<I...>) {
    (LabelledField<Record, I>(record), ...);
  }

  // Only numbers and titles have lines: a label on another field does not
  // compile.
  template <class Record, std::size_t I>
  void LabelledField(const Record& record) {
    constexpr std::u16string_view label = ReportLabels<Record>::kLabels[I];
    if constexpr (!label.empty()) {
      Line(label, record.*std::get<I>(FieldList<Record>::kFields).member);
    }
  }

  void Line(std::u16string_view label, std::int32_t value) {
    Number(label, value);
  }
  void Line(std::u16string_view label,
            const MyBookChar (&title)[kMyBookTitleUnits]) {
    Title(label, title);
  }

  // An empty line, then the heading's line.
  void Heading(std::u16string_view heading) {
    out_->Append(u"\r\n"sv);
    out_->Append(heading);
    out_->Append(u"\r\n"sv);
  }

  void Number(std::u16string_view label, std::int32_t value) {
    out_->Line(label, Utf16Text::Decimal{value});
  }

  void Reserves(std::int32_t r1, std::int32_t r2, std::int32_t r3,
                std::int32_t r4) {
    Number(u"Reserve1:"sv, r1);
    Number(u"Reserve2:"sv, r2);
    Number(u"Reserve3:"sv, r3);
    Number(u"Reserve4:"sv, r4);
  }

  void Title(std::u16string_view label, const MyBookChar* title) {
    out_->Line(label, Utf16Text::Title{title});
  }

  // Exactly one unit, whatever the role, 0 included.
  void Role(const tagSentenceBinary& s) {
    out_->Line(u"Role:"sv, Utf16Text::Unit{static_cast<std::uint16_t>(s.Role)});
  }

  void String(std::u16string_view label, std::uint32_t offset) {
    out_->Line(label, Utf16Text::PoolString{image_, image_len_, offset});
  }

  const unsigned char* image_;
  std::uint32_t image_len_;
  Utf16Text* out_;
};

}  // namespace

void FormatBookReport(const tagBookInfo& book, const unsigned char* image,
                      std::uint32_t image_len, Utf16Text* out) {
  ReportFormatter(image, image_len, out).Book(book);
}

}  // namespace mybook
