// The sample books, built with the image builder from trees whose every
// value is chosen, so that tests can compare what a load gives field by field.
#include "testing/sample_books.h"

#include <string>
#include <type_traits>

#include "image/book_builder.h"
#include "image/image_layout.h"
#include "image/record_fields.h"
#include "image/record_region.h"

namespace mybook::test {

namespace {

// Collects the texts of a book while its tree is written.
class Maker {
 public:
  // A sentence whose five strings are `texts`, each a new pool string.
  tagSentenceBinary Sentence(std::int32_t id, const std::u16string (&texts)[5],
                             MyBookChar role = 0) {
    tagSentenceBinary s;
    s.SentenceId = id;
    // Derived from the id, so 101 gives 1010; a caller that needs another interval overwrites it
    // afterwards.
    s.Interval = id * 10;
    s.Role = role;
    s.English.Offset = Add(texts[0]);
    s.PartEnglish.Offset = Add(texts[1]);
    s.Chinese.Offset = Add(texts[2]);
    s.AsrBnf.Offset = Add(texts[3]);
    s.WaveFileName.Offset = Add(texts[4]);
    return s;
  }

  // Returns the offset within the string pool, not within the finished image, and remembers the
  // text under it so that Finish can list what each reference should read.
  std::uint32_t Add(const std::u16string& text) {
    const std::uint32_t at = builder_.AddString(text);
    texts_[at] = text;
    return at;
  }

  BookImageBuilder& builder() { return builder_; }

  // Call this last, once every text has been added. Build gets the tree by pointer, and the tree
  // is moved into the book only afterwards, so the book holds it as Build left it.
  SampleBook Finish(tagBookInfo tree) {
    SampleBook book;
    book.region_size = static_cast<std::uint32_t>(RecordRegionSize(tree));
    book.image = builder_.Build(&tree);
    book.tree = std::move(tree);
    for (const auto& [at, text] : texts_) {
      // The pool follows the record region, so the region's size turns a pool offset into an image
      // offset: with a region of 1000 bytes, pool offset 24 is found at 1024.
      book.strings[at + book.region_size] = text;
    }
    return book;
  }

 private:
  BookImageBuilder builder_;
  std::map<std::uint32_t, std::u16string> texts_;
};

// Fills records through their field lists with values of their own.
class EveryFieldFiller {
 public:
  explicit EveryFieldFiller(Maker* maker) : maker_(maker) {}

  // Descends through nested records by way of Value and Element. Numbers, titles and texts all
  // draw on the one counter, so two fields that a reader swaps do not compare equal.
  template <class Record>
  void Fill(Record& record) {
    VisitFields(record, [&](const char* name, auto& value) { Value(name, value); });
  }

 private:
  template <class T>
  void Value(const char* name, T& value) {
    // The order of the tests matters: a StringRef is an Offset and an Extra, and must be caught
    // before the 8-byte test, whose cast from a number is not meant for it.
    if constexpr (IsList<T>::value) {
      Element(value);
    } else if constexpr (kIsTitle<T>) {
      SetTitle(value, Text(name));
    } else if constexpr (std::is_same_v<T, StringRef>) {
      value.Offset = maker_->Add(Text(name));
      value.Extra = static_cast<std::uint32_t>(next_++);
    } else if constexpr (std::is_same_v<T, MyBookChar>) {
      // Letters have a counter of their own and repeat after 26 roles, the 27th being A again.
      value = static_cast<MyBookChar>(u'A' + letter_++ % 26);
    } else if constexpr (sizeof(T) == 8) {
      // The factor puts the same number in both 32-bit halves, 1001 (0x3E9) giving
      // 0x000003E9000003E9, so a reader that drops either half is noticed.
      value = static_cast<T>(next_++ * 0x100000001LL);
    } else {
      value = static_cast<T>(next_++);
    }
  }

  template <class T>
  void Element(std::vector<T>& list) {
    // One element is enough to reach every field below. A list of lists, such as an article's
    // paragraphs, recurses until the element is a record that Fill can visit.
    list.resize(1);
    if constexpr (IsList<T>::value) {
      Element(list[0]);
    } else {
      Fill(list[0]);
    }
  }

  std::u16string Text(const char* name) {
    // The field's name and the next number, such as "BookName 1005". Widening char by char is
    // right only because field names are ASCII.
    const std::string text = std::string(name) + " " + std::to_string(next_++);
    return std::u16string(text.begin(), text.end());
  }

  Maker* maker_;
  std::int64_t next_ = 1001;
  int letter_ = 0;
};

}  // namespace

SampleBook EveryFieldBook() {
  Maker m;
  tagBookInfo book;
  EveryFieldFiller(&m).Fill(book);
  return m.Finish(std::move(book));
}

SampleBook VariedBook() {
  Maker m;
  tagBookInfo book;
  book.BookId = -5;
  SetTitle(book.BookName, u"Varied");
  // "Varied" ends at index 6, so this unit survives only where whole titles are copied, not just
  // the text up to the terminator. It is set after SetTitle so that nothing written there can
  // replace it.
  book.BookName[10] = u'X';  // behind the terminator
  book.Grade = 0x7FFFFFFF;
  book.Reserve1 = 1;
  book.Reserve2 = -1;
  book.Reserve3 = INT32_MIN;
  book.Reserve4 = 4;

  // This reference is good only until Lessons grows again, which may move its elements, so the
  // lesson is completed before the next one is added. The same holds for the references into
  // Dialogs and ReadingArticles below.
  tagLessonInfo& full = book.Lessons.emplace_back();
  full.LessonId = 1;
  // Fills the title to its last unit and leaves no terminator: index 99 gets 'v', as 99 % 26 is
  // 21. Code that looks for a terminator must stop at the array's end.
  for (int i = 0; i < kMyBookTitleUnits; ++i) {
    full.LessonEn[i] = static_cast<MyBookChar>(u'a' + i % 26);
  }
  SetTitle(full.LessonCn, u"问候");
  full.LessonCn[99] = 0xD800;  // an unpaired surrogate behind the terminator
  full.Aux1 = -1;
  // The top bit is set, so the signed field is negative while its hex digits stay recognisable.
  full.Aux2 = static_cast<std::int64_t>(0x8123456789ABCDEFull);
  full.Reserve1 = 11;
  full.Reserve2 = 12;
  full.Reserve3 = 13;
  full.Reserve4 = -14;

  tagSentenceBinary key = m.Sentence(
      101, {u"Good morning.", u"Good", u"早上好。", u"good morning", u"k101.wav"});
  key.English.Extra = 0xDEADBEEF;
  key.WaveFileName.Extra = 0xFFFFFFFF;
  key.Reserve1 = -1;
  key.Reserve4 = 0x55AA55AA;
  // The list takes a copy, so the changes to key have to come before this.
  full.KeySentences.push_back(key);
  m.builder().AddPadByte(0xEE);  // the next strings start at odd offsets
  full.KeySentences.push_back(m.Sentence(
      102, {u"Line one\r\nline two", u"", u"第一行\r\n第二行", u"x", u"k102.wav"}));

  tagDialogInfo& talk = full.Dialogs.emplace_back();
  talk.DialogId = 1;
  talk.Sentences.push_back(m.Sentence(
      201, {u"Hello!", u"He", u"你好！", u"hello", u"d201.wav"}, u'A'));
  talk.Sentences.push_back(m.Sentence(
      202, {u"Hi.", u"", u"嗨。", u"hi", u"d202.wav"}, u'B'));
  full.Dialogs.emplace_back().DialogId = -2;  // no sentences

  full.FreeDialog.push_back(m.Sentence(
      301, {u"How are you?", u"How", u"你好吗？", u"how are you", u"f301.wav"},
      u'B'));

  tagReadingArticleInfo& article = full.ReadingArticles.emplace_back();
  article.ReadingArticleId = 1;
  SetTitle(article.ReadingTitleEn, u"My Day");
  article.Paragraphs.push_back({m.Sentence(
      401, {u"I get up at six.", u"", u"我六点起床。", u"i get up at six", u"r401.wav"})});
  article.Paragraphs.push_back({});  // an empty paragraph
  // The role here is a low surrogate on its own, which is no character by itself and has to pass
  // through as a bare unit.
  article.Paragraphs.push_back({m.Sentence(
      402, {u"Then I eat.", u"", u"然后我吃饭。", u"then i eat", u"r402.wav"},
      0xDC00)});
  tagReadingArticleInfo& bare = full.ReadingArticles.emplace_back();
  bare.ReadingArticleId = 2;
  SetTitle(bare.ReadingTitleEn, u"No paragraphs");

  tagLessonInfo& empty = book.Lessons.emplace_back();  // four empty sections
  empty.LessonId = 2;
  SetTitle(empty.LessonEn, u"Empty");

  tagLessonInfo& last = book.Lessons.emplace_back();
  last.LessonId = 3;
  last.KeySentences.push_back(m.Sentence(
      501, {u"", u"", u"", u"", u"k501.wav"}));

  SampleBook sample = m.Finish(std::move(book));
  // Offset 0 names the header itself; re-encode with it in place.
  sample.tree.Lessons[2].KeySentences[0].English.Offset = 0;
  // Only an offset changed, so the records keep their size and the pool its bytes; region_size and
  // strings from Finish remain true. The string once referenced stays in the pool with no field
  // naming it.
  sample.image = EncodeBookImage(sample.tree, m.builder().pool());
  return sample;
}

// Each lesson holds four times sentences_per_section sentences, so 3 lessons of 5 make 60, all
// sharing three pool strings. Neither count may be negative: the list's size would convert to a
// huge unsigned number. Zero sentences still leaves one dialog and one article with an empty
// paragraph.
SampleBook UniformBook(int lessons, int sentences_per_section) {
  Maker m;
  const std::uint32_t english = m.Add(u"This is a sentence of the book.");
  const std::uint32_t chinese = m.Add(u"这是书中的一个句子。");
  const std::uint32_t wave = m.Add(u"sentence.wav");
  tagSentenceBinary s;
  s.English.Offset = s.PartEnglish.Offset = s.AsrBnf.Offset = english;
  s.Chinese.Offset = chinese;
  s.WaveFileName.Offset = wave;
  s.Role = u'A';
  const std::vector<tagSentenceBinary> list(sentences_per_section, s);

  tagBookInfo book;
  book.BookId = 1;
  SetTitle(book.BookName, u"Uniform");
  for (int i = 0; i < lessons; ++i) {
    tagLessonInfo& lesson = book.Lessons.emplace_back();
    lesson.LessonId = i + 1;
    SetTitle(lesson.LessonEn, u"Lesson");
    lesson.KeySentences = list;
    lesson.Dialogs.push_back({1, list});
    lesson.FreeDialog = list;
    tagReadingArticleInfo& article = lesson.ReadingArticles.emplace_back();
    article.ReadingArticleId = 1;
    article.Paragraphs.push_back(list);
  }
  return m.Finish(std::move(book));
}

SampleBook EmptyBook() {
  Maker m;
  return m.Finish(tagBookInfo());
}

// A single lesson with one sentence in each of its four sections, small enough to follow by hand.
// Its four sentences add twenty strings, the empty ones included.
SampleBook WorkedExampleBook() {
  Maker m;
  tagBookInfo book;
  book.BookId = 7;
  SetTitle(book.BookName, u"Book One");
  book.Grade = 3;
  tagLessonInfo& lesson = book.Lessons.emplace_back();
  lesson.LessonId = 1;
  SetTitle(lesson.LessonEn, u"Greetings");
  SetTitle(lesson.LessonCn, u"问候");
  tagSentenceBinary key = m.Sentence(
      101, {u"Good morning.", u"Good", u"早上好。", u"good morning", u"k101.wav"});
  key.Interval = 850;
  lesson.KeySentences.push_back(key);
  tagSentenceBinary line = m.Sentence(
      201, {u"Hello!", u"", u"你好！", u"hello", u"d201.wav"}, u'A');
  line.Interval = 640;
  lesson.Dialogs.push_back({1, {line}});
  lesson.FreeDialog.push_back(m.Sentence(
      301, {u"How are you?", u"", u"你好吗？", u"how are you", u"f301.wav"}, u'B'));
  tagReadingArticleInfo& article = lesson.ReadingArticles.emplace_back();
  article.ReadingArticleId = 1;
  SetTitle(article.ReadingTitleEn, u"My Day");
  article.Paragraphs.push_back({m.Sentence(
      401, {u"I get up at six.", u"", u"我六点起床。", u"i get up at six", u"r401.wav"})});
  return m.Finish(std::move(book));
}

// Texts that a spreadsheet may take for a number, date, truth value or formula, or that contain a
// tab or carriage return. Their order counts, because SpreadsheetBook numbers its sentences by it.
const std::vector<std::u16string>& SpreadsheetTexts() {
  static const std::vector<std::u16string> texts = {
      u"007", u"1/2", u"1e5", u"=1+1", u"50%", u"\u20AC5", u"3.14", u"true", u"a\tb",
      u"12345678901234567890", u"+cmd|' /C calc'!A0", u"-ing", u"@SUM(A1)", u"\tindented",
      u"\rreturn", u"'Tis", u"=HYPERLINK(\"http://example.com\")"};
  return texts;
}

SampleBook SpreadsheetBook() {
  Maker m;
  tagBookInfo book;
  book.BookId = 9;
  SetTitle(book.BookName, u"Cells");
  tagLessonInfo& lesson = book.Lessons.emplace_back();
  lesson.LessonId = 1;
  SetTitle(lesson.LessonEn, u"Numbers");
  SetTitle(lesson.LessonCn, u"数字");
  std::int32_t id = 0;
  for (const std::u16string& text : SpreadsheetTexts()) {
    // Counted up before use, so "007" is sentence 1 and "1/2" sentence 2.
    ++id;
    lesson.KeySentences.push_back(m.Sentence(id, {text, u"", u"中文", u"", u""}));
  }
  // Two sentences share id 90, so an id alone does not identify a row. The 17 texts above use ids
  // 1 to 17; the list must stay below 90 entries to keep this pair apart from them.
  lesson.KeySentences.push_back(m.Sentence(90, {u"first 90", u"", u"一", u"", u""}));
  lesson.KeySentences.push_back(m.Sentence(90, {u"second 90", u"", u"二", u"", u""}));
  return m.Finish(std::move(book));
}

// Walks the first lesson of a UniformBook with exactly one sentence per section: each step over a
// list adds a single kSentenceSize, so with more sentences the positions after the first list
// would be wrong. At least one lesson is needed.
std::vector<std::uint32_t> UniformBookCountsAt() {
  const std::uint32_t key = kBookHeaderSize + kKeySentenceCountAt;
  const std::uint32_t dialogs = key + kCountSize + kSentenceSize;
  const std::uint32_t dialog_sentences =
      dialogs + kCountSize + ListsAt<tagDialogInfo>();
  const std::uint32_t free_dialog = dialog_sentences + kCountSize + kSentenceSize;
  const std::uint32_t articles = free_dialog + kCountSize + kSentenceSize;
  const std::uint32_t paragraphs =
      articles + kCountSize + ListsAt<tagReadingArticleInfo>();
  // A paragraph is a bare list with no fields ahead of it, so its sentence count directly follows
  // the count of paragraphs.
  const std::uint32_t paragraph_sentences = paragraphs + kCountSize;
  return {kLessonCountAt, key,      dialogs,    dialog_sentences,
          free_dialog,    articles, paragraphs, paragraph_sentences};
}

}  // namespace mybook::test
