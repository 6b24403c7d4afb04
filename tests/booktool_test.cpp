// booktool run in process: build from JSON, info, check, the export/build
// round trip, the exit statuses and messages of its failures, and the
// password staying secret.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#if defined(__linux__)
#include <pty.h>  // forkpty: in libutil on Linux; other systems differ (platform/PORTING.md)
#endif
#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "content/book_json.h"
#include "content/image_strings.h"
#include "crypto/encrypt_image.h"
#include "image/book_builder.h"
#include "image/record_region.h"
#include "testing/json_tree.h"
#include "testing/memory_sink.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/environment.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using test::ReadFileBytes;
using test::ReadString;
using test::Replace;
using test::Tool;
using test::ToolRun;
using test::WriteFileBytes;

const std::string kSmallBook = std::string(MYBOOK_TOOL_TESTDATA) + "/small_book.json";

// The labelled values of the first block of `info`.
std::map<std::string, std::string> InfoFields(const std::string& info) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(info);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line) && !line.empty()) {
    const std::size_t colon = line.find(':');
    std::string label = line.substr(1, colon - 1);
    label.erase(label.find_last_not_of(' ') + 1);
    fields[label] = line.substr(colon + 2);
  }
  return fields;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

nlohmann::json ReadJson(const std::string& path) {
  const std::vector<unsigned char> bytes = ReadFileBytes(path);
  return nlohmann::json::parse(bytes.begin(), bytes.end());
}

class BookToolTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RemoveEnvironment("MYBOOK_PASSWORD"); }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // Builds `json_path` into a book file and returns its path.
  std::string Build(const std::string& json_path, const std::string& name) {
    const ToolRun run = Tool({"build", json_path, "-o", File(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    return File(name);
  }

  // The library's own report of `book`, as CMyBook::Dump writes it.
  std::string Dumped(const std::string& book) {
    CMyBook loaded;
    EXPECT_TRUE(loaded.Load(test::P(dir_.Path16(book.substr(dir_.path().size() + 1))), 0, nullptr));
    const std::string report = File("library-report.txt");
    loaded.Dump(test::P(dir_.Path16("library-report.txt")));
    return report;
  }

  std::string Export(const std::string& book, const std::string& name) {
    const ToolRun run = Tool({"export", book, "-o", File(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    return File(name);
  }

  test::ScratchDir dir_;
};

TEST_F(BookToolTest, InfoAndCheckOfBuiltFixture) {
  const std::string book = Build(kSmallBook, "small.dat");

  const ToolRun info = Tool({"info", book});
  ASSERT_EQ(info.status, 0) << info.err;
  const auto fields = InfoFields(info.out);
  const std::map<std::string, std::string> expected = {
      {"Book identifier", "42"},
      {"Book name", "Small"},
      {"Grade", "-3"},
      {"Reserved", "0 0 0 9"},
      // 228 + lesson 1 (448 + 66 + 2 dialogs 140 + 8 + article 208 + 4 + 70)
      // + an empty lesson 448.
      {"Record region size", "1620 bytes"},
      // Seven distinct texts: "Red." and the empty text are stored once.
      {"String pool size", "92 bytes"},
      {"Image size", "1712 bytes"},
      {"Lessons", "2"},
      {"Key sentences", "1"},
      {"Dialogs", "2"},
      {"Dialog sentences", "2"},
      {"Free dialog sentences", "0"},
      {"Reading articles", "1"},
      {"Paragraphs", "2"},
      {"Reading sentences", "1"},
      {"String references", "20"},
      {"Outside the image", "0"},
  };
  for (const auto& [label, value] : expected) {
    EXPECT_EQ(fields.count(label) ? fields.at(label) : "(missing)", value) << label;
  }
  EXPECT_NE(info.out.find(": 颜色\n"), std::string::npos)
      << info.out;

  const ToolRun check = Tool({"check", book});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
}

TEST_F(BookToolTest, ExportBuildExportRoundTrips) {
  const std::string first = Build(kSmallBook, "first.dat");
  const std::string first_json = Export(first, "first.json");
  const std::string second = Build(first_json, "second.dat");
  const std::string second_json = Export(second, "second.json");

  EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
  const nlohmann::json a = ReadJson(first_json);
  EXPECT_EQ(a, ReadJson(second_json));

  // What the fixture says comes back as it said it, in export's spelling.
  EXPECT_EQ(a["BookName"], nlohmann::json::parse(R"({"Text":"Small","Tail":[0,88]})"));
  const nlohmann::json& lesson = a["Lessons"][0];
  EXPECT_EQ(lesson["Aux2"], "0x8123456789abcdef");
  EXPECT_EQ(lesson["Aux1"], -1);
  EXPECT_EQ(lesson["KeySentences"][0]["WaveFileName"]["Extra"], 4294967295u);
  EXPECT_EQ(lesson["KeySentences"][0]["Reserve1"], -7);
  const nlohmann::json& line1 = lesson["Dialogs"][0]["Sentences"][0];
  const nlohmann::json& line2 = lesson["Dialogs"][0]["Sentences"][1];
  EXPECT_EQ(line1["Role"], 65);
  EXPECT_EQ(line2["Role"], 0xDC00);
  EXPECT_EQ(line1["Chinese"]["Text"], nlohmann::json::parse("[55296, 65]"));
  EXPECT_EQ(line2["English"]["Text"], "Blue 😀");
  EXPECT_EQ(line1["English"]["Offset"], lesson["KeySentences"][0]["English"]["Offset"]);
  EXPECT_EQ(lesson["ReadingArticles"][0]["Paragraphs"][0], nlohmann::json::array());
}

// The export is written straight from the records, in blocks: the same
// text as the tree of the book dumped whole, on books with odd offsets,
// lone surrogates, control characters, title tails and every field set.
TEST_F(BookToolTest, StreamedExportIsTheDumpOfTheTree) {
  const auto expect_same = [](const tagBookInfo& tree, const unsigned char* image,
                              std::uint32_t length) {
    std::vector<unsigned char> text;
    MemorySink sink(&text);
    content::WriteBookJson(tree, image, length, &sink);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              test::JsonTree(tree, image, length)
                      .dump(2, ' ', /*ensure_ascii=*/false) + "\n");
  };
  for (const test::SampleBook& sample :
       {test::VariedBook(), test::UniformBook(2, 3), test::EmptyBook()}) {
    expect_same(sample.tree, sample.image.data(),
                static_cast<std::uint32_t>(sample.image.size()));
  }
  Build(std::string(MYBOOK_TOOL_TESTDATA) + "/odd_book.json", "odd.dat");
  CMyBook book;
  ASSERT_TRUE(book.Load(test::P(dir_.Path16("odd.dat")), 0, nullptr));
  MyBookULong length = 0;
  const unsigned char* image = book.GetBaseAddrForFriend(&length);
  expect_same(*book.GetBook(), image, length);
}

// Books made with the builder, with odd offsets, pad bytes, shared strings,
// an offset into the header and every field set: export then build gives
// the same tree and the same strings.
TEST_F(BookToolTest, BuildOfExportKeepsBuilderBooks) {
  const std::pair<const char*, test::SampleBook> samples[] = {
      {"varied", test::VariedBook()},
      {"uniform", test::UniformBook(2, 3)},
      {"empty", test::EmptyBook()},
      {"worked", test::WorkedExampleBook()},
  };
  for (const auto& [name, sample] : samples) {
    SCOPED_TRACE(name);
    const std::string original = File(std::string(name) + ".dat");
    WriteFileBytes(original, sample.image);
    const std::string rebuilt =
        Build(Export(original, std::string(name) + ".json"),
              std::string(name) + "-rebuilt.dat");

    CMyBook book;
    ASSERT_TRUE(book.Load(test::P(test::Path16(rebuilt)), 0, nullptr));
    EXPECT_TRUE(*book.GetBook() == sample.tree);
    for (const auto& [offset, text] : sample.strings) {
      EXPECT_EQ(ReadString(book.GetString(offset)), text) << "offset " << offset;
    }
  }
}

// The texts are laid out by the order of the records, not of the
// document: sections and fields given in another order build the same book.
TEST_F(BookToolTest, BuildIgnoresTheOrderOfKeys) {
  const std::pair<const char*, test::SampleBook> samples[] = {
      {"varied", test::VariedBook()},
      {"worked", test::WorkedExampleBook()},
  };
  const auto reversed = [](const nlohmann::ordered_json& object) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) out[*k] = object[*k];
    return out;
  };
  for (const auto& [name, sample] : samples) {
    SCOPED_TRACE(name);
    const std::string original = File(std::string(name) + ".dat");
    WriteFileBytes(original, sample.image);
    const std::string json = Export(original, std::string(name) + ".json");
    const std::vector<unsigned char> bytes = ReadFileBytes(json);
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    for (auto& lesson : doc["Lessons"]) {
      for (auto& sentence : lesson["KeySentences"]) sentence = reversed(sentence);
      lesson = reversed(lesson);
    }
    const std::string text = doc.dump();
    const std::string shuffled = File(std::string(name) + "-reversed.json");
    WriteFileBytes(shuffled, std::vector<unsigned char>(text.begin(), text.end()));
    EXPECT_EQ(ReadFileBytes(Build(shuffled, std::string(name) + "-reversed.dat")),
              ReadFileBytes(Build(json, std::string(name) + "-rebuilt.dat")));
  }
}

// Offsets asked for in any order: each text stays at its offset where the
// pool can hold it there, in ascending order of offset.
TEST_F(BookToolTest, BuildKeepsOffsetsGivenOutOfOrder) {
  tagBookInfo tree;
  tree.Lessons.emplace_back().KeySentences.resize(3);
  const auto r = static_cast<std::uint32_t>(RecordRegionSize(tree));
  struct Case {
    const char* name;
    std::uint32_t asked[3];
    bool kept[3];
  };
  const Case cases[] = {
      {"ascending", {r, r + 4, r + 8}, {true, true, true}},
      {"descending", {r + 8, r + 4, r}, {true, true, true}},
      {"into a gap left before", {r, r + 100, r + 50}, {true, true, true}},
      {"below the first", {r + 40, r + 20, r + 60}, {true, true, true}},
      {"far behind the pool", {r + 70000, r, r + 4}, {false, true, true}},
      {"inside another text", {r, r + 2, r + 8}, {true, false, true}},
      {"in the records", {r + 4, 10, r}, {true, false, true}},
  };
  const char* texts[] = {"A", "B", "C"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json sentences = nlohmann::json::array();
    for (int i = 0; i < 3; ++i) {
      sentences.push_back({{"English", {{"Offset", c.asked[i]}, {"Text", texts[i]}}}});
    }
    const std::string text =
        nlohmann::json{{"Lessons", {{{"KeySentences", sentences}}}}}.dump();
    const std::string json = File("offsets.json");
    WriteFileBytes(json, std::vector<unsigned char>(text.begin(), text.end()));
    const nlohmann::json rebuilt = ReadJson(Export(Build(json, "offsets.dat"), "out.json"));
    for (int i = 0; i < 3; ++i) {
      const nlohmann::json& english = rebuilt["Lessons"][0]["KeySentences"][i]["English"];
      EXPECT_EQ(english["Text"], texts[i]) << i;
      EXPECT_EQ(english["Offset"] == c.asked[i], c.kept[i]) << i;
    }
  }
}

TEST_F(BookToolTest, CheckReportsEachBadReference) {
  // English one byte past the image; Chinese runs to the image's end
  // without a NUL; the rest are sound.
  tagBookInfo tree;
  tagSentenceBinary s;
  tree.Lessons.emplace_back().KeySentences.push_back(s);
  const auto region = static_cast<std::uint32_t>(RecordRegionSize(tree));
  std::vector<unsigned char> pool = {0, 0, 'A', 0, 'B', 0};
  s.PartEnglish.Offset = s.AsrBnf.Offset = s.WaveFileName.Offset = region;
  s.Chinese.Offset = region + 2;
  s.English.Offset = region + static_cast<std::uint32_t>(pool.size());
  tree.Lessons[0].KeySentences[0] = s;
  const std::string book = File("bad.dat");
  WriteFileBytes(book, EncodeBookImage(tree, pool));

  const ToolRun check = Tool({"check", book});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err,
            "booktool: " + book + ": Lessons[0].KeySentences[0].English: offset " +
                std::to_string(region + 6) + " lies outside the image (" +
                std::to_string(region + 6) + " bytes)\nbooktool: " + book +
                ": Lessons[0].KeySentences[0].Chinese: the string at offset " +
                std::to_string(region + 2) + " has no NUL inside the image\n");

  const auto fields = InfoFields(Tool({"info", book}).out);
  EXPECT_EQ(fields.at("Outside the image"), "1");
  EXPECT_EQ(fields.at("Without NUL in the image"), "1");

  // A rebuilt book keeps the texts and puts every string inside the image.
  const std::string json = Export(book, "bad.json");
  EXPECT_EQ(ReadJson(json)["Lessons"][0]["KeySentences"][0]["Chinese"]["Text"], "AB");
  EXPECT_EQ(Tool({"check", Build(json, "mended.dat")}).status, 0);
}

// The tool names each sentence as the JSON export places it, in every
// section and at every depth.
TEST(NamedSentenceTest, PathsFollowTheJsonLayout) {
  tagBookInfo book;
  book.Lessons.resize(2);
  tagLessonInfo& lesson = book.Lessons[1];
  lesson.KeySentences.resize(2);
  lesson.Dialogs.resize(2);
  lesson.Dialogs[1].Sentences.resize(1);
  lesson.FreeDialog.resize(1);
  lesson.ReadingArticles.resize(1);
  lesson.ReadingArticles[0].Paragraphs.resize(2);
  lesson.ReadingArticles[0].Paragraphs[1].resize(2);
  std::vector<std::string> paths;
  content::ForEachNamedSentence(
      book, [&](const std::string& path, const tagSentenceBinary&) { paths.push_back(path); });
  const std::vector<std::string> expected = {
      "Lessons[1].KeySentences[0]",
      "Lessons[1].KeySentences[1]",
      "Lessons[1].Dialogs[1].Sentences[0]",
      "Lessons[1].FreeDialog[0]",
      "Lessons[1].ReadingArticles[0].Paragraphs[1][0]",
      "Lessons[1].ReadingArticles[0].Paragraphs[1][1]",
  };
  EXPECT_EQ(paths, expected);
}

TEST_F(BookToolTest, FailuresExitWithStatusAndMessage) {
  const std::string book = Build(kSmallBook, "small.dat");
  const std::string out = File("out.dat");
  const std::string json = File("in.json");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string json;  // written to `json` first when not empty
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"no subcommand", {}, "", 2, "a command is required"},
      {"no book", {"info"}, "", 2, "book"},
      {"build without output", {"build", kSmallBook}, "", 2, "--output"},
      {"password file without -e",
       {"check", book, "--password-file", kSmallBook}, "", 2, "--encrypted"},
      {"encrypted without password", {"info", "-e", book}, "", 2,
       "MYBOOK_PASSWORD"},
      {"missing book", {"info", File("none.dat")}, "", 1,
       "cannot open " + File("none.dat") + ": No such file or directory"},
      // Options start with a dash on every platform, Windows included.
      {"slash path", {"info", "/no/such/book.dat"}, "", 1, "cannot open /no/such/book.dat"},
      {"JSON as a book", {"check", kSmallBook}, "", 1,
       kSmallBook + " looks like JSON: build a book from it with 'booktool build'"},
      {"missing JSON", {"build", File("none.json"), "-o", out}, "", 1,
       "cannot open"},
      {"not JSON", {"build", json, "-o", out}, "{\"BookId\": ", 1,
       "BookId: parse error at line 1, column 12: syntax error"},
      {"misspelt key", {"build", json, "-o", out},
       R"({"Lessons": [{"KeySentences": [{"Englsh": "x"}]}]})", 1,
       "Lessons[0].KeySentences[0].Englsh: unknown key"},
      {"number too large", {"build", json, "-o", out},
       R"({"Grade": 2147483648})", 1, "Grade: must be an integer"},
      {"title too long", {"build", json, "-o", out},
       R"({"BookName": ")" + std::string(101, 'x') + R"("})", 1,
       "BookName: a title holds at most 100 code units"},
      // 2 units, the terminator and 98 more are one too many.
      {"title tail too long", {"build", json, "-o", out},
       R"({"BookName": {"Text": "ab", "Tail": [1)" + Repeat(",1", 97) + "]}}",
       1, "BookName: a title holds at most 100 code units"},
      {"NUL in text", {"build", json, "-o", out},
       R"({"Lessons": [{"FreeDialog": [{"Chinese": "a\u0000b"}]}]})", 1,
       "FreeDialog[0].Chinese: text holds a NUL unit"},
      {"unit out of range", {"build", json, "-o", out},
       R"({"Lessons": [{"FreeDialog": [{"English": {"Text": [65536]}}]}]})", 1,
       "FreeDialog[0].English.Text: a code unit"},
      {"role of two units", {"build", json, "-o", out},
       R"({"Lessons": [{"FreeDialog": [{"Role": "AB"}]}]})", 1, "Role"},
      // A lesson's fault is named when the lesson ends, the rest of the
      // book's when the document does: a fault of the JSON comes first.
      {"syntax error behind a fault of its lesson", {"build", json, "-o", out},
       R"({"Lessons": [{"Colour": 1, "LessonId": }]})", 1,
       "Lessons[0].LessonId: parse error at line 1, column 40"},
      {"lesson fault before an earlier one of the book", {"build", json, "-o", out},
       R"({"Grade": 1.5, "Lessons": [{"LessonId": 1.5}]})", 1,
       "Lessons[0].LessonId: must be an integer"},
      {"syntax error behind a fault of the book", {"build", json, "-o", out},
       R"({"Grade": 1.5} [])", 1, "parse error at line 1, column 16"},
      {"unknown key given twice", {"build", json, "-o", out},
       R"({"Lessons": [{"Colour": 1, "Colour": {"a": 1, "a": 2}}]})", 1,
       "Lessons[0].Colour: the key is given twice"},
      {"key given twice inside a faulty value", {"build", json, "-o", out},
       R"({"Lessons": [{"LessonId": {"a": 1, "a": 2}}]})", 1,
       "Lessons[0].LessonId.a: the key is given twice"},
      {"output in a missing directory",
       {"build", kSmallBook, "-o", File("no/such/dir.dat")}, "", 1,
       "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.json.empty()) {
      WriteFileBytes(json, std::vector<unsigned char>(c.json.begin(), c.json.end()));
    }
    WriteFileBytes(out, {'o', 'l', 'd'});
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(out), (std::vector<unsigned char>{'o', 'l', 'd'}))
        << "output written on failure";
  }
}

TEST_F(BookToolTest, PasswordIsPassedButNeverShown) {
  const std::string book = Build(kSmallBook, "small.dat");
  const std::string secret = "canary-7f3a";
  const std::string password_file = File("password");
  WriteFileBytes(password_file, std::vector<unsigned char>(secret.begin(), secret.end()));
  test::SetEnvironment("MYBOOK_PASSWORD", secret.c_str());

  for (const auto& args : {std::vector<std::string>{"info", "-e", book},
                           std::vector<std::string>{"export", "--encrypted", book,
                                                    "--password-file", password_file}}) {
    const ToolRun run = Tool(args);
    // A plain book does not decrypt: a book problem, not a usage error.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.find(secret), std::string::npos);
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace mybook

namespace mybook {
namespace {

// Encrypted books made with `build -e` open with their password, `save`
// writes them encrypted again or, with --plain, as the plain book, and
// `dump` writes the text report.
TEST_F(BookToolTest, EncryptSaveAndDump) {
  const std::string plain = Build(kSmallBook, "small.dat");
  const std::string password_file = File("password");
  WriteFileBytes(password_file, {'p', 'w', '\n'});
  const std::string encrypted = File("small.enc");
  ToolRun run = Tool({"build", kSmallBook, "-o", encrypted, "--encrypt", "--password-file", password_file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFileBytes(encrypted), ReadFileBytes(plain));
  EXPECT_EQ(ReadFileBytes(encrypted).size() % 8, 0u);

  // Encrypted again with its password, unless asked for a plain book.
  run = Tool({"save", encrypted, "-e", "--password-file", password_file, "-o", File("again.enc")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(File("again.enc")), ReadFileBytes(encrypted));
  run = Tool({"save", encrypted, "-e", "--password-file", password_file, "--plain", "-o",
              File("saved.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(File("saved.dat")), ReadFileBytes(plain));
  test::SetEnvironment("MYBOOK_PASSWORD", "wrong");
  EXPECT_EQ(Tool({"save", encrypted, "-e", "-o", File("wrong.dat")}).status, 1);

  run = Tool({"dump", plain, "-o", File("report.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<unsigned char> report = ReadFileBytes(File("report.txt"));
  const std::string head("B\0o\0o\0k\0I\0d\0:\0", 14);
  ASSERT_GE(report.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), report.begin()));

  // Every platform writes the same bytes: the reference files come from the
  // Linux build.
  const std::string reference = std::string(MYBOOK_TOOL_TESTDATA) + "/small_book";
  EXPECT_EQ(ReadFileBytes(plain), ReadFileBytes(reference + ".dat"));
  EXPECT_EQ(ReadFileBytes(encrypted), ReadFileBytes(reference + ".enc"));
  EXPECT_EQ(report, ReadFileBytes(reference + ".txt"));

  EXPECT_EQ(Tool({"dump", plain, "-o", File("missing/report.txt")}).status, 1);
  EXPECT_EQ(Tool({"save", plain, "-o", dir_.path()}).status, 1);
}

}  // namespace
}  // namespace mybook

namespace mybook {
namespace {

std::string Text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// `encrypt` is the library's format: the same bytes as the encryptor, and
// `decrypt` gives the plain book back byte for byte; both also through
// stdin and stdout.
TEST_F(BookToolTest, EncryptThenDecryptGivesTheBookBack) {
  const std::string plain = Build(kSmallBook, "small.dat");
  const std::vector<unsigned char> bytes = ReadFileBytes(plain);
  test::SetEnvironment("MYBOOK_PASSWORD", "pw");
  const std::vector<unsigned char> expected =
      EncryptImage(bytes, reinterpret_cast<const unsigned char*>("pw"));

  ToolRun run = Tool({"encrypt", plain, "-o", File("small.enc")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(File("small.enc")), expected);
  run = Tool({"decrypt", File("small.enc"), "-o", File("back.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(File("back.dat")), bytes);

  run = Tool({"encrypt", "-", "-o", "-"}, Text(bytes));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Text(expected));
  run = Tool({"decrypt", "-", "-o", "-"}, Text(expected));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Text(bytes));

  // Neither an encrypted book nor a wrong password makes an output.
  EXPECT_EQ(Tool({"encrypt", File("small.enc"), "-o", File("twice.enc")}).status, 1);
  test::SetEnvironment("MYBOOK_PASSWORD", "wrong");
  EXPECT_EQ(Tool({"decrypt", File("small.enc"), "-o", File("wrong.dat")}).status, 1);
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"small.dat", "small.enc", "back.dat"}));
}

TEST_F(BookToolTest, BuildAndReadThroughStandardStreams) {
  const std::string book = Build(kSmallBook, "small.dat");
  const std::string json = Text(ReadFileBytes(kSmallBook));
  ToolRun run = Tool({"build", "-", "-o", "-"}, json);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Text(ReadFileBytes(book)));

  for (const char* command : {"info", "view", "export", "check"}) {
    SCOPED_TRACE(command);
    const ToolRun from_file = Tool({command, book});
    const ToolRun from_stdin = Tool({command, "-"}, run.out);
    EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
    EXPECT_EQ(from_stdin.out, Replace(from_file.out, book, "<stdin>"));
  }
  run = Tool({"dump", book, "--utf16"});
  EXPECT_EQ(run.out, Text(ReadFileBytes(Dumped(book))));
}

// Every output is written as the library saves: a link is written through
// and stays a link, a device is written and stays a device, and a target
// that cannot be written is left as it was, with the reason in the message.
TEST_F(BookToolTest, OutputsWriteThroughLinksAndDevices) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege Windows does not give a test; "
                  "NUL as an output is among the reference outputs";
#else
  const std::string book = Build(kSmallBook, "small.dat");
  test::SetEnvironment("MYBOOK_PASSWORD", "pw");
  const std::vector<std::vector<std::string>> commands = {
      {"build", kSmallBook}, {"export", book}, {"dump", book},
      {"save", book},        {"encrypt", book},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const std::string target = File(command[0] + ".target");
    const std::string link = File(command[0] + ".link");
    WriteFileBytes(target, {'o', 'l', 'd'});
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    std::vector<std::string> args = command;
    args.insert(args.end(), {"-o", link});
    ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(ReadFileBytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));

    args.back() = "/dev/null";
    run = Tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A link to a file not yet there: the file is made, the link stays.
    const std::string dangling = File(command[0] + ".dangling");
    ASSERT_EQ(::symlink((command[0] + ".new").c_str(), dangling.c_str()), 0);
    args.back() = dangling;
    run = Tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(::lstat(dangling.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(ReadFileBytes(File(command[0] + ".new")).empty());
  }
#endif
}

TEST_F(BookToolTest, ReadOnlyTargetIsLeftAsItWas) {
#if defined(_WIN32)
  GTEST_SKIP() << "drops root's rights with setresuid over a file of POSIX mode 0444; "
                  "Windows has neither";
#else
  const std::string book = Build(kSmallBook, "small.dat");
  const std::string target = File("locked.dat");
  WriteFileBytes(target, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  // Root may write any file, so the tool runs as nobody in a child.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
    const ToolRun run = Tool({"save", book, "-o", target});
    const std::string report = std::to_string(run.status) + " " + run.err;
    ::_exit(::write(pipe_fds[1], report.data(), report.size()) < 0 ? 4 : 0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof(buffer))) > 0;) report.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report, "1 booktool: cannot write " + target + ": Permission denied\n");
  EXPECT_EQ(ReadFileBytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
#endif
}

}  // namespace
}  // namespace mybook

namespace mybook {
namespace {

#if defined(__linux__)
// The booktool program on a pseudo-terminal: answers each prompt that ends
// in ": " with the next of `answers`; returns everything the terminal
// showed and the exit status.
ToolRun RunOnTerminal(const std::vector<std::string>& args,
                      const std::vector<std::string>& answers) {
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>("booktool")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::unsetenv("MYBOOK_PASSWORD");
    ::execv(MYBOOK_BOOKTOOL, argv.data());
    ::_exit(127);
  }
  ToolRun run;
  if (child < 0) return run;
  std::size_t answered = 0;
  std::size_t seen = 0;
  char buffer[4096];
  pollfd ready = {master, POLLIN, 0};
  // A child that waits for more than it is given is stopped, not waited for.
  for (ssize_t n; ::poll(&ready, 1, 10000) == 1 &&
                  (n = ::read(master, buffer, sizeof(buffer))) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(n));
    const std::size_t prompt = run.out.find(": ", seen);
    if (prompt != std::string::npos && answered < answers.size() &&
        run.out.compare(run.out.size() - 2, 2, ": ") == 0) {
      const std::string line = answers[answered++] + "\n";
      if (::write(master, line.data(), line.size()) < 0) break;
      seen = run.out.size();
    }
  }
  ::kill(child, SIGKILL);
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
#endif

// On a terminal the password is asked for with the echo off, twice when a
// book is encrypted; what is typed never shows.
TEST_F(BookToolTest, PasswordPromptOnATerminalDoesNotEcho) {
#if !defined(__linux__)
  GTEST_SKIP() << "needs a pseudo-terminal (forkpty), used here on Linux only";
#else
  const std::string book = Build(kSmallBook, "small.dat");
  const std::string secret = "s3cret-typed";
  const std::string encrypted = File("small.enc");

  ToolRun run = RunOnTerminal({"encrypt", book, "-o", encrypted}, {secret, secret});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "Password: \r\nPassword again: \r\n");
  test::SetEnvironment("MYBOOK_PASSWORD", secret.c_str());
  EXPECT_EQ(Tool({"decrypt", encrypted, "-o", File("back.dat")}).status, 0);
  EXPECT_EQ(ReadFileBytes(File("back.dat")), ReadFileBytes(book));

  run = RunOnTerminal({"view", "-e", encrypted}, {secret});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.rfind("Password: \r\nBook 42: Small\r\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find(secret), std::string::npos);

  run = RunOnTerminal({"encrypt", book, "-o", File("other.enc")}, {secret, "typo"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("the two passwords differ"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(secret), std::string::npos);
  EXPECT_FALSE(dir_.Entries().count("other.enc"));
#endif
}

}  // namespace
}  // namespace mybook
