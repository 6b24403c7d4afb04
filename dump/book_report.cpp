// FormatBookReport. Every list is walked in order and every element printed;
// the labels, rules and empty lines below are the report's fixed text, and
// nothing else is written between them.
#include "dump/book_report.h"

#include <array>
#include <cstring>
#include <string>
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

// A report label as code units, made from the field list at compile time:
// the label the field's report descriptor gives, or the field's name, and
// ':'. Each is a constant, so no line counts or converts anything.
constexpr bool IsAscii(const char* text) {
  for (; *text != 0; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

template <class Record, std::size_t I, class Descriptor>
struct ReportLabel {
  static constexpr const char* kText =
      Shown<Descriptor, Record, I>().label != nullptr
          ? Shown<Descriptor, Record, I>().label
          : kFieldAt<Record, I>.name;
  static_assert(IsAscii(kText), "report labels are ASCII");
  static constexpr std::size_t kSize =
      std::char_traits<char>::length(kText) + 1;
  static constexpr std::array<char16_t, kSize> Units() {
    std::array<char16_t, kSize> units{};
    for (std::size_t i = 0; i + 1 < kSize; ++i) {
      units[i] = static_cast<char16_t>(kText[i]);
    }
    units[kSize - 1] = u':';
    return units;
  }
  static constexpr std::array<char16_t, kSize> kUnits = Units();
  static constexpr std::u16string_view kLabel{kUnits.data(), kSize};
};

// A sentence's lines, in the order of their places.
constexpr auto kSentenceLinePlace = [](auto i) {
  return Shown<show::SentenceReport, tagSentenceBinary, decltype(i)::value>()
      .place;
};
constexpr auto kSentenceLines = OrderBy<tagSentenceBinary>(kSentenceLinePlace);
static_assert(PlacesRunFromOne<tagSentenceBinary>(kSentenceLinePlace),
              "a sentence's report lines have the places 1, 2, ... once each");

// Walks the sentences in the report's order, kAhead sentences in front of
// the formatter, and asks the processor for the image's bytes where their
// strings start. The strings of a book may lie anywhere in the pool, in no
// order of the sentences', and short ones cost little more to copy than
// to wait for: fetched one after the other, as the copy comes to each,
// they would keep the formatter waiting on memory for most of its time.
class StringPrefetch {
 public:
  static constexpr int kAhead = 16;

  StringPrefetch(const tagBookInfo& book, const unsigned char* image)
      : lesson_(book.Lessons.data()),
        lessons_end_(book.Lessons.data() + book.Lessons.size()),
        image_(reinterpret_cast<std::uintptr_t>(image)) {
    for (int i = 0; i < kAhead; ++i) Next();
  }

  // Asks for the strings of the next sentence of the walk, if any is left.
  // Each of its five strings is asked for, also one that another of them
  // shares (as English, PartEnglish and AsrBnf often are): a test for that
  // would be a branch on the book's data, mispredicted as often as strings
  // are shared, where a second prefetch of a line costs next to nothing.
  void Next() {
    if (at_ == end_ && !NextSentences()) return;
    const tagSentenceBinary& s = *at_++;
    Fetch(s.English.Offset);
    if (key_) Fetch(s.PartEnglish.Offset);
    Fetch(s.Chinese.Offset);
    Fetch(s.AsrBnf.Offset);
    Fetch(s.WaveFileName.Offset);
  }

 private:
  enum class Stage { kKey, kDialogs, kFree, kArticles };

  // The lines of a string's first 128 bytes (two chunks with SSE2), three
  // lines of 64 bytes whatever the string's place in them: a string of 32
  // units or more, of which a book may have many, reads past its first 64
  // bytes, and a line that was not asked for ahead keeps the formatter
  // waiting far longer than asking for one that is not read costs. The addresses are made as integers and not
  // tested against the image: an offset past the image's end (or a null
  // image) gives an address where a prefetch reads nothing and cannot
  // fault, and a test would cost a branch on every string.
  void Fetch(std::uint32_t offset) const {
#if defined(__GNUC__)
    const std::uintptr_t first = image_ + offset;
    Prefetch(first);
    Prefetch(first + 63);
    Prefetch(first + 127);
#else
    static_cast<void>(offset);
#endif
  }

  // A prefetch that the compiler keeps where the walk that computes its
  // address is inlined: GCC drops a __builtin_prefetch whose address only
  // dead stores lead to.
  static void Prefetch(std::uintptr_t address) {
#if defined(__SSE__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(address)));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(address));
#endif
  }

  void Start(const std::vector<tagSentenceBinary>& list, bool key = false) {
    key_ = key;
    at_ = list.data();
    end_ = at_ + list.size();
  }

  // Moves to the next list that holds a sentence; false past the last.
  bool NextSentences() {
    while (at_ == end_) {
      if (!NextList()) return false;
    }
    return true;
  }

  // Moves to the next list in the report's order; false past the last.
  bool NextList() {
    while (lesson_ != lessons_end_) {
      const tagLessonInfo& l = *lesson_;
      switch (stage_) {
        case Stage::kKey:
          Start(l.KeySentences, true);
          stage_ = Stage::kDialogs;
          index_ = 0;
          return true;
        case Stage::kDialogs:
          if (index_ < l.Dialogs.size()) {
            Start(l.Dialogs[index_++].Sentences);
            return true;
          }
          stage_ = Stage::kFree;
          break;
        case Stage::kFree:
          Start(l.FreeDialog);
          stage_ = Stage::kArticles;
          index_ = 0;
          paragraph_ = 0;
          return true;
        case Stage::kArticles:
          if (index_ < l.ReadingArticles.size()) {
            const auto& paragraphs = l.ReadingArticles[index_].Paragraphs;
            if (paragraph_ < paragraphs.size()) {
              Start(paragraphs[paragraph_++]);
              return true;
            }
            ++index_;
            paragraph_ = 0;
            break;
          }
          ++lesson_;
          stage_ = Stage::kKey;
          break;
      }
    }
    return false;
  }

  const tagLessonInfo* lesson_;
  const tagLessonInfo* lessons_end_;
  Stage stage_ = Stage::kKey;
  std::size_t index_ = 0;      // of the dialog or article
  std::size_t paragraph_ = 0;  // of the article
  const tagSentenceBinary* at_ = nullptr;
  const tagSentenceBinary* end_ = nullptr;
  bool key_ = false;  // the list is a lesson's key sentences
  std::uintptr_t image_;
};

// Each sentence is one block of the text, and so is the run of fixed lines
// between two lists.
class ReportFormatter {
 public:
  using Block = Utf16Text::Block;

  ReportFormatter(const tagBookInfo& book, const unsigned char* image,
                  std::uint32_t image_len, Utf16Text* out)
      : image_(image), image_len_(image_len),
        chunk_end_(Utf16Text::ChunkEnd(image, image_len)), out_(out),
        prefetch_(book, image) {}

  void Book(const tagBookInfo& book) {
    {
      Block b(out_);
      LabelledFields(b, book);
      b.Append(u"--------------------\r\n"sv);
    }
    for (const tagLessonInfo& lesson : book.Lessons) Lesson(lesson);
  }

 private:
  void Lesson(const tagLessonInfo& lesson) {
    {
      Block b(out_);
      b.Append(u"\r\n\r\n\r\n"sv);
      LabelledFields(b, lesson);
      b.Append(u"================================================\r\n"sv);
      Heading(b, kKeySentencesHeading);
    }
    for (const tagSentenceBinary& s : lesson.KeySentences) {
      Sentence<show::kKeyBlock>(s);
    }
    {
      Block b(out_);
      b.Append(u"\r\n"sv);
      // Each dialog closes with an empty line; the section adds none.
      Heading(b, kDialogPracticeHeading);
    }
    for (const tagDialogInfo& dialog : lesson.Dialogs) {
      {
        Block b(out_);
        LabelledFields(b, dialog);
        b.Append(u"----------------------\r\n"sv);
      }
      for (const tagSentenceBinary& s : dialog.Sentences) {
        Sentence<show::kDialogBlock>(s);
      }
      Block(out_).Append(u"\r\n"sv);
    }

    {
      Block b(out_);
      Heading(b, kFreeDialogHeading);
    }
    for (const tagSentenceBinary& s : lesson.FreeDialog) {
      Sentence<show::kFreeDialogBlock>(s);
    }
    {
      Block b(out_);
      b.Append(u"\r\n"sv);
      Heading(b, kReadingHeading);
    }
    for (const tagReadingArticleInfo& article : lesson.ReadingArticles) {
      {
        Block b(out_);
        LabelledFields(b, article);
        b.Append(u"-----------\r\n"sv);
      }
      for (const std::vector<tagSentenceBinary>& paragraph :
           article.Paragraphs) {
        for (const tagSentenceBinary& s : paragraph) {
          Sentence<show::kReadingBlock>(s);
        }
        Block(out_).Append(u"\r\n\r\n"sv);
      }
      Block(out_).Append(u"\r\n"sv);
    }
  }

  // One block, so that the sentence's lines have one test for room. The
  // field list says which lines each kind prints, in which order and under
  // which label; reading sentences close with a shorter rule. Each kind is
  // written from one loop, into which all of this compiles, the block's
  // place kept in a register.
  template <unsigned kBlock>
  MYBOOK_TEXT_INLINE void Sentence(const tagSentenceBinary& s) {
    prefetch_.Next();
    Block b(out_);
    SentenceLines<kBlock>(b, s,
                          std::make_index_sequence<kSentenceLines.count>());
    b.Append(kBlock == show::kReadingBlock ? kReadingSentenceRule
                                           : kSentenceRule);
  }

  template <unsigned kBlock, std::size_t... J>
  MYBOOK_TEXT_INLINE void SentenceLines(Block& b, const tagSentenceBinary& s,
                     std::index_sequence<J...>) {
    (SentenceLine<kBlock, kSentenceLines.index[J]>(b, s), ...);
  }

  template <unsigned kBlock, std::size_t I>
  MYBOOK_TEXT_INLINE void SentenceLine(Block& b, const tagSentenceBinary& s) {
    if constexpr ((Shown<show::SentenceReport, tagSentenceBinary, I>().blocks &
                   kBlock) != 0) {
      // The sentence is packed: its field is copied out, not referred to.
      using T = typename std::decay_t<decltype(kFieldAt<tagSentenceBinary, I>)>::Type;
      T value;
      std::memcpy(&value, &(s.*kFieldAt<tagSentenceBinary, I>.member),
                  sizeof value);
      b.Line(ReportLabel<tagSentenceBinary, I, show::SentenceReport>::kLabel,
             SentenceValue(value));
    }
  }

  static Utf16Text::Decimal SentenceValue(std::int32_t value) { return {value}; }
  // Exactly one unit, whatever the role, 0 included.
  static Utf16Text::Unit SentenceValue(MyBookChar unit) {
    return {static_cast<std::uint16_t>(unit)};
  }
  Utf16Text::PoolString SentenceValue(const StringRef& ref) const {
    return {image_, image_len_, ref.Offset, chunk_end_};
  }

  // The labelled lines of `record`'s fields, in field list order.
  template <class Record>
  static void LabelledFields(Block& b, const Record& record) {
    LabelledFields(b, record, std::make_index_sequence<kFieldCount<Record>>());
  }

  template <class Record, std::size_t... I>
  static void LabelledFields(Block& b, const Record& record,
                             std::index_sequence<I...>) {
    (LabelledField<Record, I>(b, record), ...);
  }

  // Only numbers and titles have lines: a label on another field does not
  // compile.
  template <class Record, std::size_t I>
  static void LabelledField(Block& b, const Record& record) {
    if constexpr (Shown<show::Report, Record, I>().shown) {
      b.Line(ReportLabel<Record, I, show::Report>::kLabel,
             Value(record.*kFieldAt<Record, I>.member));
    }
  }

  static Utf16Text::Decimal Value(std::int32_t value) { return {value}; }
  static Utf16Text::Title Value(const MyBookChar (&title)[kMyBookTitleUnits]) {
    return {title};
  }

  // An empty line, then the heading's line.
  static void Heading(Block& b, std::u16string_view heading) {
    b.Append(u"\r\n"sv);
    b.Append(heading);
    b.Append(u"\r\n"sv);
  }

  const unsigned char* image_;
  std::uint32_t image_len_;
  std::uint32_t chunk_end_;  // of the image, for each of its strings
  Utf16Text* out_;
  StringPrefetch prefetch_;
};

}  // namespace

void FormatBookReport(const tagBookInfo& book, const unsigned char* image,
                      std::uint32_t image_len, Utf16Text* out) {
  ReportFormatter(book, image, image_len, out).Book(book);
}

}  // namespace mybook
