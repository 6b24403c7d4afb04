// The text report: its exact text for every kind of record and empty list,
// and CMyBook::Dump writing it to a file, over an old file, in blocks, on
// paths that cannot be opened and onto a device that refuses every write.
#include "dump/book_report.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "image/book_builder.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/book_checks.h"

namespace mybook {
namespace {

using namespace std::string_literals;
using test::P;
using test::Path16;

// The units of a UTF-16LE file; an odd length is a failure.
std::u16string Units(const std::vector<unsigned char>& bytes) {
  // A non-fatal check: an odd length fails the test, but the loop below still decodes the whole
  // pairs, so the text comparison can be reported as well. Its condition `i + 1 < size` leaves a
  // trailing single byte unread.
  EXPECT_EQ(bytes.size() % 2, 0u) << "half a unit";
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first: the bytes 60 4F give 0x4F60. Both bytes are promoted to int before the
    // shift, so the high byte is not lost.
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

// Formats in memory, with no file involved. The Dump tests compare against this text to separate
// what the formatter produces from what reaches the disk.
std::u16string Report(const tagBookInfo& book,
                      const std::vector<unsigned char>& image) {
  Utf16Text text;
  FormatBookReport(book, image.data(),
                   static_cast<std::uint32_t>(image.size()), &text);
  return Units(std::vector<unsigned char>(text.data(),
                                          text.data() + text.size()));
}

// Puts a line break after each entry, the last included, so an empty entry stands for one empty
// line in the report.
std::u16string Lines(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (const std::u16string& line : lines) out += line + u"\r\n";
  return out;
}

// The 73 lines of the one-lesson book that sample_books.h calls the worked
// example, written out by hand.
std::u16string WorkedExampleReport() {
  // These four lines are used four times: for the book, the lesson, the key sentence and the
  // dialog sentence. Sentences of the free dialog and of articles print no reserve fields.
  const std::u16string zeros[] = {u"Reserve1:0", u"Reserve2:0", u"Reserve3:0",
                                  u"Reserve4:0"};
  std::vector<std::u16string> lines = {u"BookId:7", u"BookName:Book One",
                                       u"Grade:3"};
  lines.insert(lines.end(), std::begin(zeros), std::end(zeros));
  // The 20 dashes close the book header. The three empty lines belong to the lesson that follows,
  // so a book without lessons ends right at the dashes.
  lines.insert(lines.end(), {std::u16string(20, u'-'), u"", u"", u"",
                             u"LessonId:1", u"LessonEn:Greetings",
                             u"LessonCn:问候"});
  lines.insert(lines.end(), std::begin(zeros), std::end(zeros));
  lines.insert(lines.end(), {std::u16string(48, u'='), u"", u"重点句子",
                             u"SentenceId:101", u"Interval:850"});
  lines.insert(lines.end(), std::begin(zeros), std::end(zeros));
  // Only key sentences print PartEnglish. After the 23 dashes, the first empty line closes the key
  // sentences and the second comes before the next heading.
  lines.insert(lines.end(),
               {u"English sentence:Good morning.", u"Chinese sentence:早上好。",
                u"PartEnglish sentence:Good", u"AsrBnf sentence:good morning",
                u"WaveFileName:k101.wav", std::u16string(23, u'-'), u"", u"",
                u"对话练习", u"DialogId:1", std::u16string(22, u'-'),
                u"SentenceId:201", u"Role:A", u"Interval:640"});
  lines.insert(lines.end(), std::begin(zeros), std::end(zeros));
  // The empty lines add up from nested parts: a dialog ends with one and each heading has one in
  // front, which gives two before 自由对话. At the end, the paragraph leaves two and its article one,
  // which gives three. The rule behind a sentence is 23 dashes in the first three sections but 21
  // in an article.
  lines.insert(lines.end(),
               {u"English sentence:Hello!", u"Chinese sentence:你好！",
                u"AsrBnf sentence:hello", u"WaveFileName:d201.wav",
                std::u16string(23, u'-'), u"", u"", u"自由对话", u"Role:B",
                u"English sentence:How are you?", u"Chinese sentence:你好吗？",
                u"AsrBnf sentence:how are you", u"WaveFileName:f301.wav",
                std::u16string(23, u'-'), u"", u"", u"阅读理解",
                u"ReadingArticleId:1", u"ReadingTitleEn:My Day",
                std::u16string(11, u'-'), u"English sentence:I get up at six.",
                u"Chinese sentence:我六点起床。",
                u"AsrBnf sentence:i get up at six", u"WaveFileName:r401.wav",
                std::u16string(21, u'-'), u"", u"", u""});
  // Catches a line dropped or added by mistake in the table above, before the long text comparison
  // has to be read for it.
  EXPECT_EQ(lines.size(), 73u);
  return Lines(lines);
}

// The header of a book whose fields are all zero or empty. It is the whole report when there are
// no lessons, and the front part of each expected text in SectionsAndSentences.
const std::u16string kEmptyHeader =
    u"BookId:0\r\nBookName:\r\nGrade:0\r\nReserve1:0\r\nReserve2:0\r\n"
    u"Reserve3:0\r\nReserve4:0\r\n--------------------\r\n";

// What a lesson prints after its 48-equals rule when all four of its
// sections are empty.
const std::u16string kEmptySections =
    u"\r\n重点句子\r\n\r\n\r\n对话练习\r\n\r\n自由对话\r\n\r\n\r\n阅读理解\r\n";

// A string pool that serves as the whole image of the report cases.
struct Pool {
  // Each AddString result is an offset into builder.pool(), so these offsets are only meaningful
  // with that pool passed as the image.
  Pool() {
    empty = builder.AddString(u"");
    hello = builder.AddString(u"Hello!");
    chinese = builder.AddString(u"你好！");
    // A line break inside a string is printed as it stands, so this one value takes up two lines
    // of the report.
    lines = builder.AddString(u"one\r\ntwo");
    // An unpaired surrogate has to come out unchanged, which shows that the report copies units
    // without validating them. The z also ends the hex escape, as it is not a hex digit.
    surrogate = builder.AddString(u"\xDC00z");
    wave = builder.AddString(u"a.wav");
  }

  // The five string fields get five different texts, so a field printed under the wrong label
  // shows up. Interval follows from the id: id 9 gives 90.
  tagSentenceBinary Sentence(std::int32_t id, MyBookChar role = 0) const {
    tagSentenceBinary s;
    s.SentenceId = id;
    s.Interval = 10 * id;
    s.Role = role;
    s.English.Offset = hello;
    s.PartEnglish.Offset = lines;
    s.Chinese.Offset = chinese;
    s.AsrBnf.Offset = surrogate;
    s.WaveFileName.Offset = wave;
    return s;
  }

  BookImageBuilder builder;
  std::uint32_t empty, hello, chinese, lines, surrogate, wave;
};

TEST(BookReportTest, SectionsAndSentences) {
  const Pool pool;
  const std::vector<unsigned char>& image = pool.builder.pool();
  // The first offset outside the image, one step past the last valid byte.
  const std::uint32_t past_end = static_cast<std::uint32_t>(image.size());
  const std::u16string strings =
      u"English sentence:Hello!\r\nChinese sentence:你好！\r\n"
      u"AsrBnf sentence:\xDC00z\r\nWaveFileName:a.wav\r\n";
  // `edit` is a plain function pointer, so the lambdas cannot capture anything; the pool and
  // past_end reach them as arguments instead.
  const struct {
    const char* name;
    void (*edit)(tagLessonInfo& lesson, const Pool& pool, std::uint32_t past_end);
    std::u16string after_rule;
  } cases[] = {
      {"four empty sections", [](tagLessonInfo&, const Pool&, std::uint32_t) {},
       kEmptySections},
      {"key sentences, PartEnglish after Chinese",
       [](tagLessonInfo& l, const Pool& p, std::uint32_t) {
         tagSentenceBinary s = p.Sentence(-3);
         s.Interval = -1;
         s.Reserve1 = INT32_MIN;
         s.Reserve2 = INT32_MAX;
         s.Reserve4 = 4;
         s.Role = u'Q';  // not printed
         l.KeySentences = {s, p.Sentence(9)};
       },
       u"\r\n重点句子\r\nSentenceId:-3\r\nInterval:-1\r\nReserve1:-2147483648\r\n"
       u"Reserve2:2147483647\r\nReserve3:0\r\nReserve4:4\r\n"
       u"English sentence:Hello!\r\nChinese sentence:你好！\r\n"
       u"PartEnglish sentence:one\r\ntwo\r\nAsrBnf sentence:\xDC00z\r\n"
       u"WaveFileName:a.wav\r\n-----------------------\r\n"
       u"SentenceId:9\r\nInterval:90\r\nReserve1:0\r\nReserve2:0\r\n"
       u"Reserve3:0\r\nReserve4:0\r\nEnglish sentence:Hello!\r\n"
       u"Chinese sentence:你好！\r\nPartEnglish sentence:one\r\ntwo\r\n"
       u"AsrBnf sentence:\xDC00z\r\nWaveFileName:a.wav\r\n"
       u"-----------------------\r\n\r\n"
       u"\r\n对话练习\r\n\r\n自由对话\r\n\r\n\r\n阅读理解\r\n"},
      {"an empty dialog, then one with a sentence; no empty line after them",
       [](tagLessonInfo& l, const Pool& p, std::uint32_t) {
         // A dialog sentence prints Role between SentenceId and Interval, and its reserve fields
         // too, which the -7 makes visible.
         tagSentenceBinary s = p.Sentence(5, u'A');
         s.Reserve3 = -7;
         l.Dialogs = {{-2, {}}, {3, {s}}};
       },
       u"\r\n重点句子\r\n\r\n\r\n对话练习\r\n"
       u"DialogId:-2\r\n----------------------\r\n\r\n"
       u"DialogId:3\r\n----------------------\r\n"
       u"SentenceId:5\r\nRole:A\r\nInterval:50\r\nReserve1:0\r\nReserve2:0\r\n"
       u"Reserve3:-7\r\nReserve4:0\r\n" + strings +
       u"-----------------------\r\n\r\n"
       u"\r\n自由对话\r\n\r\n\r\n阅读理解\r\n"},
      {"free dialog: Role alone, 0 included",
       [](tagLessonInfo& l, const Pool& p, std::uint32_t) {
         // Role 0 is written as a real NUL unit. The expected literal therefore needs its `s`
         // suffix: without it the text would end at the NUL. The ids 1 and 2 do not appear in this
         // section.
         l.FreeDialog = {p.Sentence(1, 0), p.Sentence(2, 0xD800)};
       },
       u"\r\n重点句子\r\n\r\n\r\n对话练习\r\n\r\n自由对话\r\n"
       u"Role:\0\r\n"s + strings + u"-----------------------\r\n"
       u"Role:\xD800\r\n" + strings + u"-----------------------\r\n"
       u"\r\n\r\n阅读理解\r\n"},
      {"articles: without paragraphs, with an empty paragraph",
       [](tagLessonInfo& l, const Pool& p, std::uint32_t) {
         tagReadingArticleInfo bare;
         bare.ReadingArticleId = 1;
         SetTitle(bare.ReadingTitleEn, u"Bare");
         tagReadingArticleInfo full;
         full.ReadingArticleId = -1;
         // An empty paragraph still leaves its two empty lines. In the second one, neither the ids
         // 4 and 6 nor the role R is printed, just the four strings of each sentence.
         full.Paragraphs = {{}, {p.Sentence(4, u'R'), p.Sentence(6)}};
         l.ReadingArticles = {bare, full};
       },
       u"\r\n重点句子\r\n\r\n\r\n对话练习\r\n\r\n自由对话\r\n\r\n\r\n阅读理解\r\n"
       u"ReadingArticleId:1\r\nReadingTitleEn:Bare\r\n-----------\r\n\r\n"
       u"ReadingArticleId:-1\r\nReadingTitleEn:\r\n-----------\r\n\r\n\r\n" +
       strings + u"---------------------\r\n" + strings +
       u"---------------------\r\n\r\n\r\n\r\n"},
      {"strings outside the image, at a NUL, at offset 0",
       [](tagLessonInfo& l, const Pool& p, std::uint32_t past_end) {
         // Each of these offsets has to print as an empty string with its label kept. 0xFFFFFFFF
         // is the extreme case: adding 1 to it in 32 bits gives 0, so a bounds check that wraps
         // would let it through.
         tagSentenceBinary s = p.Sentence(1, u'A');
         s.English.Offset = past_end;
         s.Chinese.Offset = 0xFFFFFFFF;
         s.AsrBnf.Offset = p.empty;
         s.WaveFileName.Offset = 0;
         l.FreeDialog = {s};
       },
       u"\r\n重点句子\r\n\r\n\r\n对话练习\r\n\r\n自由对话\r\nRole:A\r\n"
       u"English sentence:\r\nChinese sentence:\r\nAsrBnf sentence:\r\n"
       u"WaveFileName:\r\n-----------------------\r\n\r\n\r\n阅读理解\r\n"},
  };
  for (const auto& c : cases) {
    tagBookInfo book;
    tagLessonInfo& lesson = book.Lessons.emplace_back();
    lesson.LessonId = 1;
    c.edit(lesson, pool, past_end);
    // All cases share this lesson head, so the table holds only what comes after the 48 equals
    // signs.
    const std::u16string lesson_head =
        u"\r\n\r\n\r\nLessonId:1\r\nLessonEn:\r\nLessonCn:\r\nReserve1:0\r\n"
        u"Reserve2:0\r\nReserve3:0\r\nReserve4:0\r\n" +
        std::u16string(48, u'=') + u"\r\n";
    EXPECT_EQ(Report(book, image), kEmptyHeader + lesson_head + c.after_rule)
        << c.name;
  }
}

TEST(BookReportTest, HeaderAndLessonFields) {
  tagBookInfo book;
  book.BookId = -1;
  // Fills the name to its last unit and leaves no terminator, so reading has to stop at the
  // array's end. The changing letters would reveal a shifted or shortened copy.
  for (int i = 0; i < kMyBookTitleUnits; ++i) {
    book.BookName[i] = static_cast<MyBookChar>(u'a' + i % 26);
  }
  book.Grade = INT32_MIN;
  book.Reserve1 = 1;
  book.Reserve2 = -2;
  book.Reserve3 = 3;
  book.Reserve4 = INT32_MAX;
  // A full LessonEn lies right before LessonCn: nothing of it may show.
  tagLessonInfo& first = book.Lessons.emplace_back();
  first.LessonId = 12;
  for (int i = 0; i < kMyBookTitleUnits; ++i) first.LessonEn[i] = u'E';
  SetTitle(first.LessonCn, u"问候");
  first.LessonCn[5] = u'X';  // behind the terminator
  first.Aux1 = 99;           // never printed
  first.Reserve1 = -1;
  first.Reserve4 = 4;
  // Edits through `first` are finished at this point; adding a lesson can invalidate a reference
  // to an earlier element, so keep them above this line.
  tagLessonInfo& second = book.Lessons.emplace_back();
  second.LessonId = 13;
  SetTitle(second.LessonEn, u"Line\r\nbreak");

  std::u16string name;
  for (int i = 0; i < kMyBookTitleUnits; ++i) {
    name.push_back(static_cast<char16_t>(u'a' + i % 26));
  }
  // The 100 is written out here while the fill loops use kMyBookTitleUnits, so a change of that
  // constant has to be repeated in this text.
  const std::u16string expected =
      u"BookId:-1\r\nBookName:" + name +
      u"\r\nGrade:-2147483648\r\nReserve1:1\r\nReserve2:-2\r\nReserve3:3\r\n"
      u"Reserve4:2147483647\r\n--------------------\r\n"
      u"\r\n\r\n\r\nLessonId:12\r\nLessonEn:" + std::u16string(100, u'E') +
      u"\r\nLessonCn:问候\r\nReserve1:-1\r\nReserve2:0\r\nReserve3:0\r\n"
      u"Reserve4:4\r\n" + std::u16string(48, u'=') + u"\r\n" + kEmptySections +
      u"\r\n\r\n\r\nLessonId:13\r\nLessonEn:Line\r\nbreak\r\nLessonCn:\r\n"
      u"Reserve1:0\r\nReserve2:0\r\nReserve3:0\r\nReserve4:0\r\n" +
      std::u16string(48, u'=') + u"\r\n" + kEmptySections;
  // An empty image is enough: names and titles are stored in the tree itself, and with no
  // sentences there is no offset to look up.
  EXPECT_EQ(Report(book, {}), expected);
}

// GoogleTest builds a new fixture object for each test, so each has its own scratch directory and
// file names may repeat between tests.
class DumpTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a file of the scratch directory; returns its path.
  std::u16string Write(const std::string& name,
                       const std::vector<unsigned char>& bytes) {
    test::WriteFileBytes(dir_.File(name), bytes);
    return Path16(dir_.File(name));
  }

  // Reads the result back from disk, so a test sees what was really written and closed, not what
  // was formatted.
  std::u16string DumpText(CMyBook& book, const std::string& name) {
    book.Dump(P(Path16(dir_.File(name))));
    return Units(test::ReadFileBytes(dir_.File(name)));
  }

  test::ScratchDir dir_;
};

TEST_F(DumpTest, WorkedExampleOverALongerFile) {
  const test::SampleBook sample = test::WorkedExampleBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("book.dat", sample.image)), 0, nullptr), 1);
  // An old, longer file of the same name leaves nothing of itself.
  test::WriteFileBytes(dir_.File("book.txt"),
                          std::vector<unsigned char>(100000, 'x'));
  // Compared with the handwritten lines instead of Report(), so an error in the formatter itself
  // cannot cancel out on both sides.
  EXPECT_EQ(DumpText(book, "book.txt"), WorkedExampleReport());
}

TEST_F(DumpTest, BookWithoutLessonsPrintsItsHeaderAlone) {
  CMyBook fresh;
  EXPECT_EQ(DumpText(fresh, "fresh.txt"), kEmptyHeader);

  const test::SampleBook sample = test::VariedBook();
  CMyBook unloaded;
  ASSERT_EQ(unloaded.Load(P(Write("v.dat", sample.image)), 0, nullptr), 1);
  // Unload has to reset the header fields as well as the lessons, or the old id and name would
  // still be printed here.
  unloaded.Unload();
  EXPECT_EQ(DumpText(unloaded, "unloaded.txt"), kEmptyHeader);
}

TEST_F(DumpTest, NumbersComeFromTheTreeAndStringsFromTheImage) {
  const test::SampleBook sample = test::WorkedExampleBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("book.dat", sample.image)), 0, nullptr), 1);
  // A reference into the live tree: the edits below take effect in the next Dump without another
  // Load.
  tagSentenceBinary& key = book.GetBookForFriend()->Lessons[0].KeySentences[0];
  key.Interval = -850;
  // Points English at the wave file's string, so the English line must now read k101.wav. This
  // proves the text is looked up through the offset at the time of the dump.
  key.English.Offset = key.WaveFileName.Offset;
  const std::u16string text = DumpText(book, "edited.txt");
  EXPECT_NE(text.find(u"SentenceId:101\r\nInterval:-850\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"English sentence:k101.wav\r\n"), std::u16string::npos);

  // Sentences that the host puts into an object without an image.
  CMyBook empty;
  // Without an image, every offset is out of range, 0 as well as 5, so the labels appear with
  // nothing behind them while Role still comes from the tree.
  tagSentenceBinary s;
  s.Role = u'B';
  s.English.Offset = 0;
  s.WaveFileName.Offset = 5;
  empty.GetBookForFriend()->Lessons.emplace_back().FreeDialog.push_back(s);
  const std::u16string bare = DumpText(empty, "bare.txt");
  EXPECT_NE(bare.find(u"\r\nRole:B\r\nEnglish sentence:\r\nChinese sentence:\r\n"
                      u"AsrBnf sentence:\r\nWaveFileName:\r\n"),
            std::u16string::npos);
}

TEST_F(DumpTest, LeavesTheObjectAsItWas) {
  const test::SampleBook sample = test::VariedBook();
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("v.dat", sample.image)), 0, nullptr), 1);
  const std::u16string first = DumpText(book, "1.txt");
  EXPECT_TRUE(*book.GetBook() == sample.tree);
  EXPECT_EQ(test::HeldImage(book), sample.image);
  // A second dump would differ if the first had changed anything that the report depends on.
  EXPECT_EQ(DumpText(book, "2.txt"), first);
  // The same text as the tree and the image give without a file.
  EXPECT_EQ(first, Report(sample.tree, sample.image));
}

TEST_F(DumpTest, LargeBookReachesTheFileWhole) {
  const test::SampleBook sample = test::UniformBook(400, 6);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("big.dat", sample.image)), 0, nullptr), 1);
  const std::u16string text = DumpText(book, "big.txt");
  // text.size() counts units, hence the factor 2 for bytes. The report must exceed four drain
  // blocks so that several block borders are crossed; if kDrainBytes grows, the sample has to grow
  // with it.
  EXPECT_GT(2 * text.size(), 4 * Utf16Text::kDrainBytes);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both large texts.
  EXPECT_TRUE(text == Report(sample.tree, sample.image));
}

TEST_F(DumpTest, PathsThatCannotBeOpenedWriteNothing) {
  CMyBook book;
  const std::u16string missing = Path16(dir_.File("no/such/dir/out.txt"));
  // A lone high surrogate has no valid UTF-8 form, so this name cannot be converted to a path. The
  // dot ends the hex escape.
  const std::u16string unpaired = Path16(dir_.File("bad")) + u"\xD800.txt";
  const std::u16string directory = Path16(dir_.path());
  // The `s` suffix is needed because all elements of the braced list must have the same type.
  for (const std::u16string& path : {missing, unpaired, u""s, directory}) {
    book.Dump(P(path));
  }
  book.Dump(nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("no")));
  // Also covers the unpaired name: had the bad unit been replaced by some other character, a file
  // would now lie in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// On Linux, /dev/full can be opened normally but refuses writes as if the disk were full. This
// reaches the failure after opening, which the test above does not; systems without the device
// skip it.
TEST_F(DumpTest, FailingWritesEndTheCallQuietly) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const test::SampleBook sample = test::UniformBook(50, 6);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Write("b.dat", sample.image)), 0, nullptr), 1);
  book.Dump(P(Path16("/dev/full")));
  EXPECT_TRUE(*book.GetBook() == sample.tree);
}

}  // namespace
}  // namespace mybook
