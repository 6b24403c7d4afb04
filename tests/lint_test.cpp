// Content checks: a fixture book with one instance of each rule gives each
// finding at its place; a clean book gives none; rule selection, severity
// and the media directory's case rule; and booktool lint's exit statuses,
// text and JSON forms.
#include "content/lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image/book_builder.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using content::LintBook;
using content::LintFinding;
using content::LintOptions;

// The two members must agree: the offsets in `tree` are positions in `image`, and LintBook is
// given both.
struct Fixture {
  tagBookInfo tree;
  std::vector<unsigned char> image;
};

// `texts` goes by position: English, PartEnglish, Chinese, AsrBnf, WaveFileName. Exactly these
// five are read, without a check of the count, so a shorter list would index past the end of `at`.
tagSentenceBinary Sentence(BookImageBuilder& b, std::int32_t id,
                           std::initializer_list<std::u16string> texts) {
  tagSentenceBinary s;
  s.SentenceId = id;
  std::vector<std::uint32_t> at;
  for (const std::u16string& text : texts) at.push_back(b.AddString(text));
  s.English.Offset = at[0];
  s.PartEnglish.Offset = at[1];
  s.Chinese.Offset = at[2];
  s.AsrBnf.Offset = at[3];
  s.WaveFileName.Offset = at[4];
  return s;
}

// One lesson whose key sentences each break one rule, a second lesson with
// the first's id, a title with no 0 unit, and text in the pool that no
// reference reaches; the last two references point past the pool and into
// its unterminated end.
Fixture RuleBook() {
  BookImageBuilder b;
  tagBookInfo book;
  SetTitle(book.BookName, u"Rules");
  tagLessonInfo lesson;
  lesson.LessonId = 1;
  SetTitle(lesson.LessonEn, u"Lesson");
  // Filling the whole array leaves no room for a 0 unit, which is what MB114 looks for. The other
  // titles go through SetTitle.
  std::fill(std::begin(lesson.LessonCn), std::end(lesson.LessonCn), u'\u8BFE');
  auto& key = lesson.KeySentences;
  // The list order matters more than the ids. Findings come in tree order, and the code below
  // reaches the last two sentences by their indexes 11 and 12.
  key.push_back(Sentence(b, 1, {u"", u"", u"中", u"", u"a.wav"}));              // MB101
  key.push_back(Sentence(b, 2, {u"Hi", u"", u"", u"", u"b.wav"}));              // MB102
  // A high surrogate followed by `i` instead of a low surrogate, so the text is not well-formed
  // UTF-16.
  key.push_back(Sentence(b, 3, {u"H\xD800i", u"", u"中", u"", u"c.wav"}));      // MB103
  key.push_back(Sentence(b, 4, {u"H\x1B[2Ji", u"", u"中", u"", u"d.wav"}));     // MB104
  key.push_back(Sentence(b, 5, {u"Hi\xFFFF", u"", u"中", u"", u"e.wav"}));      // MB105
  key.push_back(Sentence(b, 6, {u"H\x202Ei", u"", u"中", u"", u"f.wav"}));      // MB106
  key.push_back(Sentence(b, 9, {u"Hi", u"", u"中", u"", u""}));                 // MB109
  // This name is not in the media index of the test below either, yet only MB110 is expected for
  // it: a name that cannot be a file name is not also reported as missing.
  key.push_back(Sentence(b, 10, {u"Hi", u"", u"中", u"", u"g?.wav"}));          // MB110
  key.push_back(Sentence(b, 11, {u"Hi", u"", u"中", u"", u"Missing.WAV"}));     // MB111
  key.push_back(Sentence(b, 11, {u"Hi", u"", u"中", u"", u"h.wav"}));           // MB112
  key.push_back(Sentence(b, 15, {u" Hi", u"", u"中", u"", u"i.wav"}));          // MB115
  // This text and the next are placeholders. Their English offsets are overwritten once the size
  // of the image is known.
  key.push_back(Sentence(b, 7, {u"Hi", u"", u"中", u"", u"j.wav"}));            // MB107
  key.push_back(Sentence(b, 8, {u"Hi", u"", u"中", u"", u"k.wav"}));            // MB108
  book.Lessons.push_back(lesson);
  tagLessonInfo twin;
  twin.LessonId = 1;  // MB113
  SetTitle(twin.LessonEn, u"Twin");
  SetTitle(twin.LessonCn, u"双");
  book.Lessons.push_back(twin);
  b.AddString(u"no reference reaches me");  // MB116, with the two texts left behind below
  // The position is taken before the two bytes are added. They form the single unit `Z` with no 0
  // unit after it, and they must stay the last thing in the pool, or the text would find a
  // terminator.
  const std::uint32_t unterminated = static_cast<std::uint32_t>(b.pool().size());
  b.AddPadByte('Z');
  b.AddPadByte(0);
  Fixture f;
  // The first build is needed for the size of the image, from which the two bad offsets are worked
  // out.
  f.image = b.Build(&book);
  auto& built = book.Lessons[0].KeySentences;
  // The pool ends the image, so a pool position is turned into an image offset by counting back
  // from the end. Two bytes follow `unterminated`, which gives the image size minus 2.
  built[11].English.Offset =
      static_cast<std::uint32_t>(f.image.size() - (b.pool().size() - unterminated));
  built[12].English.Offset = static_cast<std::uint32_t>(f.image.size() + 10);
  // Encoded again so that the image carries the changed offsets. No record or text was added, so
  // the size, and with it both offsets, still holds.
  f.image = EncodeBookImage(book, b.pool());
  f.tree = book;
  return f;
}

// Reduces findings to pairs that compare and print easily. Their order is kept, so a comparison
// also checks the order of the findings.
std::vector<std::pair<std::string, std::string>> CodesAndPlaces(
    const std::vector<LintFinding>& findings) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const LintFinding& f : findings) out.emplace_back(f.rule->code, f.place);
  return out;
}

class LintTest : public ::testing::Test {
 protected:
  std::vector<LintFinding> Lint(const LintOptions& options = {}) {
    return LintBook(book_.tree, book_.image.data(),
                    static_cast<std::uint32_t>(book_.image.size()), options);
  }
  // GoogleTest makes a new fixture object for each test, so each gets its own book.
  Fixture book_ = RuleBook();
};

TEST_F(LintTest, FindsEachRuleAtItsPlace) {
  content::MediaIndex media;
  // `B.WAV` and `c.Wav` stand for the book's `b.wav` and `c.wav` and must match despite their
  // case. `Missing.WAV` is left out to raise MB111.
  for (const char16_t* name : {u"a.wav", u"B.WAV", u"c.Wav", u"d.wav", u"e.wav", u"f.wav",
                               u"h.wav", u"i.wav", u"j.wav", u"k.wav"}) {
    media.Add(name);
  }
  LintOptions options;
  options.media = &media;
  const std::string key = "Lessons[0].KeySentences";
  // The order is that of the tree: the lesson's title, its sentences by index, the next lesson,
  // and last the finding about the pool, which belongs to no record and so has an empty place.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"MB114", "Lessons[0].LessonCn"},
      {"MB101", key + "[0].English"},
      {"MB102", key + "[1].Chinese"},
      {"MB103", key + "[2].English"},
      {"MB104", key + "[3].English"},
      {"MB105", key + "[4].English"},
      {"MB106", key + "[5].English"},
      {"MB109", key + "[6].WaveFileName"},
      {"MB110", key + "[7].WaveFileName"},
      {"MB111", key + "[8].WaveFileName"},
      {"MB112", key + "[9].SentenceId"},
      {"MB115", key + "[10].English"},
      {"MB107", key + "[11].English"},
      {"MB108", key + "[12].English"},
      {"MB113", "Lessons[1].LessonId"},
      {"MB116", ""},
  };
  const std::vector<LintFinding> findings = Lint(options);
  EXPECT_EQ(CodesAndPlaces(findings), expected);

  // Every rule has a case above, and a finding says where and what.
  EXPECT_EQ(expected.size(), content::LintRules().size());
  // The formatted line may go to a terminal, so the escape character in the text of MB104 must not
  // come through raw.
  for (const LintFinding& f : findings) {
    const std::string line = content::FormatFinding(f);
    EXPECT_NE(line.find(f.rule->code), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1B'), std::string::npos) << "escaped for the terminal: " << line;
  }
  // Index 4 is the MB104 finding, because MB114 comes first. Its sentence happens to have the id 4
  // as well.
  EXPECT_EQ(*findings[4].sentence_id, 4);
  EXPECT_EQ(findings[4].text, "\"H\\u001B[2Ji\"");
  // Index 13 is MB108. The finding reports the offset as stored, although it lies 10 bytes past
  // the end of the image.
  EXPECT_EQ(findings[13].offset, book_.image.size() + 10);
  EXPECT_NE(findings[15].message.find("27 bytes"), std::string::npos) << findings[15].message;
}

TEST_F(LintTest, JsonGivesTheTextRawAndShownApart) {
  const std::vector<LintFinding> findings = Lint();
  const auto json = [&](const char* code) {
    for (const LintFinding& f : findings) {
      if (std::string(f.rule->code) == code) return content::FindingToJson(f);
    }
    ADD_FAILURE() << "no " << code;
    return content::Json();
  };
  // A control character arrives in the text itself; escaped in Shown.
  const content::Json control = json("MB104");
  EXPECT_EQ(control["Text"], "H\x1B[2Ji");
  EXPECT_EQ(control["Shown"], "\"H\\u001B[2Ji\"");
  EXPECT_FALSE(control.contains("Cut"));
  // Units that are no UTF-16 text are numbers, as the export gives them.
  EXPECT_EQ(json("MB103")["Text"], content::Json::array({u'H', 0xD800, u'i'}));
  // No text, no text fields.
  EXPECT_FALSE(json("MB102").contains("Text"));
  EXPECT_FALSE(json("MB102").contains("Shown"));

  // A long text: its first 80 units, marked as cut, without half a pair.
  BookImageBuilder b;
  tagBookInfo book;
  tagLessonInfo lesson;
  std::u16string text(LintFinding::kShownUnits - 1, u'a');
  text += u"\U0001F600 ";
  lesson.FreeDialog.push_back(Sentence(b, 1, {text, u"", u"中", u"", u"a.wav"}));
  book.Lessons.push_back(lesson);
  const std::vector<unsigned char> image = b.Build(&book);
  LintOptions space;
  space.rules = {content::FindLintRule("surrounding-space")};
  const std::vector<LintFinding> cut =
      LintBook(book, image.data(), static_cast<std::uint32_t>(image.size()), space);
  ASSERT_EQ(cut.size(), 1u);
  const content::Json long_text = content::FindingToJson(cut[0]);
  EXPECT_EQ(long_text["Text"], std::string(LintFinding::kShownUnits - 1, 'a'));
  EXPECT_EQ(long_text["Cut"], true);
  EXPECT_EQ(long_text["Shown"], "\"" + std::string(LintFinding::kShownUnits - 1, 'a') + "\"...");
}

TEST_F(LintTest, SelectsRulesAndSeverity) {
  LintOptions only;
  // A rule can be looked up by its name or by its code; `untranslated` is MB102.
  only.rules = {content::FindLintRule("untranslated"), content::FindLintRule("MB116")};
  EXPECT_EQ(CodesAndPlaces(Lint(only)),
            (std::vector<std::pair<std::string, std::string>>{
                {"MB102", "Lessons[0].KeySentences[1].Chinese"}, {"MB116", ""}}));

  LintOptions errors;
  errors.min_severity = content::Severity::kError;
  for (const LintFinding& f : Lint(errors)) {
    EXPECT_EQ(f.rule->severity, content::Severity::kError) << f.rule->code;
  }
  EXPECT_EQ(content::FindLintRule("no-such-rule"), nullptr);
}

// References at many places inside one long string: each finds what the
// text from its own first unit holds, a pair cut in two included.
TEST(LintLongStringTest, ReferencesInsideItSeeTheirOwnTail) {
  std::u16string text(600, u'a');
  text[40] = u'\x1B';
  text[80] = u'\x202E';
  text[120] = u'\xD83D';
  text[121] = u'\xDE00';
  text[160] = u'\xDC00';
  text[200] = u'\xFFFF';
  text[250] = u' ';
  text.replace(300, 4, u"CON.");
  const std::vector<std::pair<std::size_t, std::set<std::string>>> cases = {
      {0, {"MB103", "MB104", "MB105", "MB106", "MB110"}},
      {40, {"MB103", "MB104", "MB105", "MB106", "MB110"}},
      {41, {"MB103", "MB105", "MB106"}},
      {120, {"MB103", "MB105"}},  // the pair whole, the lone half behind it
      {121, {"MB103", "MB105"}},  // the pair's low half, alone at the start
      {122, {"MB103", "MB105"}},
      {161, {"MB105"}},
      {201, {}},
      {250, {"MB115"}},
      {300, {"MB110"}},  // a device name, with its extension
      {301, {}},
      {599, {}},
  };
  BookImageBuilder b;
  const std::uint32_t at = b.AddString(text);
  tagBookInfo book;
  book.Lessons.emplace_back();
  // In an order other than the text's, and each offset twice.
  for (std::size_t round = 0; round < 2; ++round) {
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
      tagSentenceBinary s;
      s.English.Offset = s.WaveFileName.Offset = at + 2 * static_cast<std::uint32_t>(it->first);
      book.Lessons[0].KeySentences.push_back(s);
    }
  }
  const std::vector<unsigned char> image = b.Build(&book);
  LintOptions options;
  for (const char* rule : {"MB103", "MB104", "MB105", "MB106", "MB110", "MB115"}) {
    options.rules.insert(content::FindLintRule(rule));
  }
  std::vector<std::set<std::string>> found(book.Lessons[0].KeySentences.size());
  for (const LintFinding& f : LintBook(book, image.data(),
                                       static_cast<std::uint32_t>(image.size()), options)) {
    // The other references are 0: the string's first unit.
    const std::string field = f.place.substr(f.place.rfind('.') + 1);
    if (field != "English" && field != "WaveFileName") continue;
    found[std::stoul(f.place.substr(f.place.find('[', 11) + 1))].insert(f.rule->code);
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto& c = cases[cases.size() - 1 - i % cases.size()];
    EXPECT_EQ(found[i], c.second) << "unit " << c.first;
  }
}

// The default options hold no media index, so this covers the rules that need only the book.
TEST(LintCleanTest, SampleBooksAreClean) {
  const test::SampleBook book = test::WorkedExampleBook();
  EXPECT_TRUE(LintBook(book.tree, book.image.data(),
                       static_cast<std::uint32_t>(book.image.size()), {})
                  .empty());
}

TEST(MediaIndexTest, NamesMatchWithoutRegardToCase) {
  content::MediaIndex media;
  // The three letters lie in different Unicode blocks, so folding ASCII or Latin-1 alone would not
  // pass. The last check shows that such letters are compared and not skipped.
  media.Add(u"Lesson\u00C9\u0410\u0104.wav");  // É, Cyrillic А, Ą
  EXPECT_TRUE(media.Has(u"LESSON\u00C9\u0410\u0104.WAV"));
  EXPECT_TRUE(media.Has(u"lesson\u00E9\u0430\u0105.wav"));
  EXPECT_FALSE(media.Has(u"lesson.wav"));
}

TEST(LintToolTest, ExitStatusTextAndJson) {
  test::ScratchDir dir;
  const Fixture rules = RuleBook();
  test::WriteFileBytes(dir.File("rules.dat"), rules.image);
  test::WriteFileBytes(dir.File("clean.dat"), test::WorkedExampleBook().image);

  const test::ToolRun clean = test::Tool({"lint", dir.File("clean.dat")});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "");

  const test::ToolRun found = test::Tool({"lint", dir.File("rules.dat")});
  // Status 1 means that the run worked and found at least one error; trouble with the run itself
  // is 2.
  EXPECT_EQ(found.status, 1);
  EXPECT_NE(found.out.find("rules.dat: Lessons[0].KeySentences[1].Chinese (sentence 2, byte "),
            std::string::npos)
      << found.out;
  // The findings go to standard output and the summary to standard error, so the output can be
  // piped on its own.
  EXPECT_NE(found.err.find("errors"), std::string::npos) << found.err;

  // Warnings and notes alone leave the status at 0.
  const test::ToolRun warnings =
      test::Tool({"lint", "--enable", "MB102", "--enable", "MB116", dir.File("rules.dat")});
  EXPECT_EQ(warnings.status, 0) << warnings.err;

  // One status covers all books of the run: the clean second book does not bring it back to 0.
  const test::ToolRun json =
      test::Tool({"lint", "--json", "--disable", "MB116", dir.File("rules.dat"),
                  dir.File("clean.dat")});
  EXPECT_EQ(json.status, 1);
  // The output has one JSON object for each book, in the order of the arguments, separated by a
  // line end.
  const std::size_t line_end = json.out.find('\n');
  ASSERT_NE(line_end, std::string::npos);
  const auto first = content::Json::parse(json.out.substr(0, line_end));
  EXPECT_EQ(first["Findings"][0]["Code"], "MB114");
  // Of the 16 rules, MB111 cannot report without a media directory and MB116 is disabled, which
  // leaves 14.
  EXPECT_EQ(first["Findings"].size(), 14u);  // no media directory, no MB116
  const auto second = content::Json::parse(json.out.substr(line_end + 1));
  EXPECT_TRUE(second["Findings"].empty());

  // --media: a name of another case is found; a missing one is an error.
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("media")));
  // The file is empty because only its name counts. It differs from the book's `Missing.WAV` in
  // case alone.
  test::WriteFileBytes(dir.File("media/MISSING.wav"), {});
  const test::ToolRun media =
      test::Tool({"lint", "--enable", "MB111", "--media", dir.File("media"),
                  dir.File("rules.dat")});
  // The directory holds just that one file, so `a.wav` and the others are now the missing ones.
  EXPECT_EQ(media.status, 1);
  EXPECT_EQ(media.out.find("Missing.WAV"), std::string::npos) << media.out;
  EXPECT_NE(media.out.find("a.wav"), std::string::npos) << media.out;
}

TEST(LintToolTest, TroubleIsTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // `x.dat` is not created by this test. The messages expected for it are about the options, so a
  // bad option must be reported even when the book cannot be read.
  const std::vector<Case> cases = {
      {{"lint", "no-such-book.dat"}, "no-such-book.dat"},
      {{"lint", "--enable", "MB999", "x.dat"}, "no rule is called 'MB999'"},
      {{"lint", "--severity", "loud", "x.dat"}, "--severity is note, warning or error"},
      {{"lint"}, "lint needs a book"},
      {{"lint", "--media", "no-such-dir", "x.dat"}, "no-such-dir"},
  };
  for (const Case& c : cases) {
    const test::ToolRun run = test::Tool(c.args);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(LintToolTest, ListsTheRules) {
  const test::ToolRun list = test::Tool({"lint", "--list"});
  EXPECT_EQ(list.status, 0);
  for (const content::LintRule& rule : content::LintRules()) {
    // The two spaces after the code tie the match to the list's column layout, so a code mentioned
    // inside a description does not count.
    EXPECT_NE(list.out.find(std::string(rule.code) + "  "), std::string::npos) << rule.code;
  }
}

}  // namespace
}  // namespace mybook
