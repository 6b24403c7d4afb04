// The translators' table: an export applied without edits gives back the
// same image; edited texts (quotes, commas, line breaks) come back into the
// book and nothing else moves; a table saved as spreadsheet programs save it
// applies the same; every kind of bad row is refused with its line and
// column; and booktool table's round trip leaves nothing for diff.
#include "content/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/book_error.h"
#include "content/csv.h"
#include "content/image_strings.h"
#include "crypto/encrypt_image.h"
#include "image/book_parser.h"
#include "testing/memory_sink.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

// Exports the book into memory and hands the bytes back as a string, so that tests can edit the
// table with plain text replacement.
std::string Table(const test::SampleBook& book) {
  std::vector<unsigned char> bytes;
  MemorySink sink(&bytes);
  content::WriteTextTable(book.tree, book.image.data(),
                          static_cast<std::uint32_t>(book.image.size()), &sink);
  return std::string(bytes.begin(), bytes.end());
}

// Returns the new image and leaves the sample book as it was. A refused table comes out as a
// content::BookError, which the bad row test catches.
std::vector<unsigned char> Apply(const test::SampleBook& book, const std::string& csv) {
  return content::ApplyTextTable(book.tree, book.image.data(),
                                 static_cast<std::uint32_t>(book.image.size()), csv);
}

// An offset only has meaning in the image it was parsed from, so pass the tree's own image here.
std::u16string Text(const std::vector<unsigned char>& image, std::uint32_t offset) {
  return content::ReadImageString(image.data(), static_cast<std::uint32_t>(image.size()), offset)
      .units;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns one. After a failed parse the caller still goes on with the tree it gets.
tagBookInfo Parse(const std::vector<unsigned char>& image) {
  tagBookInfo tree;
  EXPECT_TRUE(ParseBookImage(image.data(), static_cast<std::uint32_t>(image.size()), &tree));
  return tree;
}

// The same table as a spreadsheet program saves it: every field quoted.
std::string QuotedEverything(const std::string& csv) {
  // Starts with the UTF-8 byte order mark, as the export itself does.
  std::string out = "\xEF\xBB\xBF";
  for (const content::CsvRecord& record : content::ReadCsv(csv)) {
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      if (i) out += ',';
      out += '"';
      // Inside a quoted field a quote is written twice, so the text Good" day is saved as "Good""
      // day". Commas and line breaks need no change once the field is quoted.
      for (const char c : record.fields[i].text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

TEST(TextTableTest, UneditedTableGivesBackTheSameImage) {
  // Each book goes through twice, as exported and with every field quoted, and must give its image
  // back byte for byte. The empty book covers a table without lesson texts.
  for (const test::SampleBook& book :
       {test::WorkedExampleBook(), test::VariedBook(), test::EmptyBook()}) {
    const std::string csv = Table(book);
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Apply(book, csv), book.image);
    EXPECT_EQ(Apply(book, QuotedEverything(csv)), book.image);
  }
  // Bare line ends, as some programs write them, in a book whose texts
  // hold none of their own.
  const test::SampleBook book = test::WorkedExampleBook();
  EXPECT_EQ(Apply(book, test::Replace(Table(book), "\r\n", "\n")), book.image);
}

TEST(TextTableTest, EditedTextsComeBackAndNothingElseMoves) {
  const test::SampleBook book = test::WorkedExampleBook();
  std::string csv = Table(book);
  csv = test::Replace(csv, "早上好。", "早安。");
  // This is CSV spelling: the outer quotes wrap the field and the doubled one stands for a single
  // quote. The field therefore reads Good" morning, all, then CR LF, then of you, and the line
  // break must not end the row.
  csv = test::Replace(csv, "Good morning.", "\"Good\"\" morning, all\r\nof you\"");
  csv = test::Replace(csv, "Greetings", "\"Hello, and welcome\"");
  const std::vector<unsigned char> image = Apply(book, csv);
  const tagBookInfo tree = Parse(image);
  const tagSentenceBinary& key = tree.Lessons[0].KeySentences[0];
  EXPECT_EQ(Text(image, key.Chinese.Offset), u"早安。");
  EXPECT_EQ(Text(image, key.English.Offset), u"Good\" morning, all\r\nof you");
  // A title lies in the lesson record itself and not behind an offset, so it is read with
  // TitleText and not through the image.
  EXPECT_EQ(content::TitleText(tree.Lessons[0].LessonEn), u"Hello, and welcome");
  // The old image is a prefix of the new one but for the record region,
  // and every reference not edited keeps its offset.
  const std::size_t region = book.region_size;
  // Everything from region_size to the end of the old image must be found unchanged at the same
  // place. Edited strings therefore cannot overwrite old ones, which keeps the offsets of unedited
  // references good.
  EXPECT_TRUE(std::equal(book.image.begin() + region, book.image.end(), image.begin() + region));
  // (A packed field is copied out to be compared.)
  const auto offset = [](const StringRef& ref) { return std::uint32_t{ref.Offset}; };
  // The references compared below are the closest neighbours of the edits: two in the same
  // sentence as the changed English and Chinese, and one in a dialog of the same lesson.
  const tagSentenceBinary& old_key = book.tree.Lessons[0].KeySentences[0];
  EXPECT_EQ(offset(key.PartEnglish), offset(old_key.PartEnglish));
  EXPECT_EQ(offset(key.WaveFileName), offset(old_key.WaveFileName));
  EXPECT_EQ(offset(tree.Lessons[0].Dialogs[0].Sentences[0].English),
            offset(book.tree.Lessons[0].Dialogs[0].Sentences[0].English));
}

TEST(TextTableTest, RefusesBadRowsWithTheirPlace) {
  const test::SampleBook book = test::WorkedExampleBook();
  const std::string csv = Table(book);
  struct Case {
    std::string from, to;
    std::string message;
  };
  // Columns count from 1 and point at the offending character, not just at its cell. In the row
  // 1,KeySentences,,,101, the Sentence cell starts at column 18 and the English text at 22. The
  // stray quote in Good "morning" is five characters further, at 27, and the FF byte after Good is
  // at 26. The byte order mark is not counted, as Section in the header is at column 8. The title
  // case uses 101 units, one more than fits.
  const std::vector<Case> cases = {
      {"1,KeySentences,,,101,", "1,KeySentences,,,102,",
       "line 4, column 18: Sentence must be \"101\""},
      {"1,Dialogs,1,,201,", "1,Dialogs,2,,201,", "line 5, column 11: Group must be \"1\""},
      {"1,KeySentences,,,101,", "1,FreeDialog,,,101,", "line 4, column 3: Section must be"},
      {"Good morning.", "=SUM(A1)", "line 4, column 22: \"=SUM(A1)\" looks like"},
      {"Good morning.", "'Good morning.", "line 4, column 22: \"'Good morning.\" looks like"},
      {"Good morning.", "1.5E+10", "line 4, column 22: \"1.5E+10\" looks like"},
      {"Book One,,,,", "Book One,,,,x", "line 2, column 22: this row has no WaveFileName text"},
      {"Good morning.", "Good, morning", "line 4, column 1: the row has 11 cells, not 10"},
      {"Good morning.", "\"Good morning.", "a quoted field is never closed"},
      {"Good morning.", "Good \"morning\"", "line 4, column 27: a quote inside a field"},
      {"Lesson,Section", "Lesson,Part", "line 1, column 8: the header must be Section here"},
      {"Greetings", std::string(101, 'x'), "a title holds at most 100 code units"},
      {"Good morning.", "Good\xFF", "line 4, column 26: the bytes are not UTF-8"},
      {"r401.wav\r\n", "r401.wav\r\n1,Extra,,,,,,,,\r\n",
       "line 9, column 1: the table goes on past the book's last row"},
      {"1,ReadingArticles,1,1,401,", "", "rows are missing"},
  };
  for (const Case& c : cases) {
    std::string edited = csv;
    // This case cuts the table off at the start of the row instead of replacing text, so what is
    // left ends in a whole row and the only fault is that rows are missing. Its "to" text is not
    // used.
    if (c.from == "1,ReadingArticles,1,1,401,") {
      edited = edited.substr(0, edited.find(c.from));
    } else {
      // Without this check a case whose text has dropped out of the export would leave the table
      // unedited, and the failure would not say why.
      ASSERT_NE(csv.find(c.from), std::string::npos) << c.from;
      edited = test::Replace(csv, c.from, c.to);
    }
    try {
      Apply(book, edited);
      // Reached only when Apply did not throw, which means the bad table was accepted.
      ADD_FAILURE() << "applied: " << c.to;
    } catch (const content::BookError& e) {
      // Looks for the message as a part of the error text, so a case may give just the place and
      // the first words.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << "\n  wanted: " << c.message;
    }
  }
}

TEST(TextTableToolTest, RoundTripLeavesNothingForDiff) {
  test::ScratchDir dir;
  // Runs the tool on real files from here on, so this covers the option handling, exit status and
  // messages that calling the library directly does not.
  test::WriteFileBytes(dir.File("book.dat"), test::VariedBook().image);
  const test::ToolRun out = test::Tool({"table", dir.File("book.dat"), "-o", dir.File("t.csv")});
  ASSERT_EQ(out.status, 0) << out.err;
  const test::ToolRun in = test::Tool(
      {"table", "--apply", dir.File("t.csv"), dir.File("book.dat"), "-o", dir.File("new.dat")});
  ASSERT_EQ(in.status, 0) << in.err;
  // Compares bytes before asking diff, so the test does not rest on diff alone to notice a change.
  EXPECT_EQ(test::ReadFileBytes(dir.File("new.dat")), test::ReadFileBytes(dir.File("book.dat")));
  const test::ToolRun diff = test::Tool({"diff", dir.File("book.dat"), dir.File("new.dat")});
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;

  // A bad table writes nothing, and says where.
  std::vector<unsigned char> bad = test::ReadFileBytes(dir.File("t.csv"));
  // A stray byte behind the last row is enough to make the table invalid.
  bad.push_back('x');
  test::WriteFileBytes(dir.File("bad.csv"), bad);
  const test::ToolRun refused = test::Tool(
      {"table", "--apply", dir.File("bad.csv"), dir.File("book.dat"), "-o", dir.File("no.dat")});
  EXPECT_EQ(refused.status, 1);
  // The error must name the table file, not the book, and give a line. The number is left open
  // here because the bad row test already pins exact places.
  EXPECT_NE(refused.err.find("bad.csv: line "), std::string::npos) << refused.err;
  // A refused table may not leave an output file behind, not even an empty one.
  EXPECT_EQ(dir.Entries().count("no.dat"), 0u);
}

// A book read with -e is written encrypted with the same password, unless
// --plain asks for a plain one.
TEST(TextTableToolTest, ApplyToAnEncryptedBookWritesItEncrypted) {
  test::ScratchDir dir;
  const std::vector<unsigned char> image = test::VariedBook().image;
  const std::vector<unsigned char> encrypted =
      EncryptImage(image, reinterpret_cast<const unsigned char*>("pw"));
  test::WriteFileBytes(dir.File("book.enc"), encrypted);
  // The password file holds just the two bytes, with no line end, to match the "pw" given to
  // EncryptImage above.
  test::WriteFileBytes(dir.File("pw"), {'p', 'w'});
  const std::string pw = dir.File("pw");
  // Both runs below apply this one export, so the test stops here if it cannot be made.
  ASSERT_EQ(test::Tool({"table", "-e", "--password-file", pw, dir.File("book.enc"), "-o",
                        dir.File("t.csv")}).status, 0);
  const test::ToolRun again = test::Tool({"table", "--apply", dir.File("t.csv"), "-e",
                                          "--password-file", pw, dir.File("book.enc"), "-o",
                                          dir.File("new.enc")});
  ASSERT_EQ(again.status, 0) << again.err;
  // Equal bytes can be asked for because the same image and password must encrypt to the same
  // result. This also shows that the output took the password used for reading, since no other was
  // given.
  EXPECT_EQ(test::ReadFileBytes(dir.File("new.enc")), encrypted);
  const test::ToolRun plain = test::Tool({"table", "--apply", dir.File("t.csv"), "-e",
                                          "--password-file", pw, "--plain", dir.File("book.enc"),
                                          "-o", dir.File("new.dat")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // With --plain the password serves only to read the book, and the output must equal the image
  // from before encryption.
  EXPECT_EQ(test::ReadFileBytes(dir.File("new.dat")), image);
}

}  // namespace
}  // namespace mybook
