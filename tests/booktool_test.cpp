// booktool run in process: build from JSON, info, check, the export/build
// round trip, the exit statuses and messages of its failures, and the
// password staying secret.
#include "tools/booktool/booktool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/book_builder.h"
#include "testing/record_equal.h"
#include "image/record_region.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using test::ReadFileBytes;
using test::ReadString;
using test::WriteFileBytes;

const std::string kSmallBook = std::string(MYBOOK_TOOL_TESTDATA) + "/small_book.json";

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun Tool(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"booktool"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  ToolRun run;
  run.status = booktool::RunBookTool(static_cast<int>(argv.size()), argv.data(),
                                     out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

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
  void SetUp() override { unsetenv("MYBOOK_PASSWORD"); }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // Builds `json_path` into a book file and returns its path.
  std::string Build(const std::string& json_path, const std::string& name) {
    const ToolRun run = Tool({"build", json_path, "-o", File(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    return File(name);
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
            book + ": Lessons[0].KeySentences[0].English: offset " +
                std::to_string(region + 6) + " lies outside the image (" +
                std::to_string(region + 6) + " bytes)\n" + book +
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

TEST_F(BookToolTest, FailuresExitWithStatusAndMessage) {
  const std::string book = Build(kSmallBook, "small.dat");
  const std::string out = File("out.dat");
  const std::string json = File("in.json");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string json;  // written to `json` first when not empty
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"no subcommand", {}, "", 2, "subcommand"},
      {"no book", {"info"}, "", 2, "book"},
      {"build without output", {"build", kSmallBook}, "", 2, "--output"},
      {"password file without -e",
       {"check", book, "--password-file", kSmallBook}, "", 2, "--encrypted"},
      {"encrypted without password", {"info", "-e", book}, "", 2,
       "MYBOOK_PASSWORD"},
      {"missing book", {"info", File("none.dat")}, "", 1, "cannot load"},
      {"not a book", {"check", kSmallBook}, "", 1, "cannot load"},
      {"missing JSON", {"build", File("none.json"), "-o", out}, "", 1,
       "cannot read"},
      {"not JSON", {"build", json, "-o", out}, "{\"BookId\": ", 1, "not JSON"},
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
  setenv("MYBOOK_PASSWORD", secret.c_str(), 1);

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
// turns them into the plain book, and `dump` writes the text report.
TEST_F(BookToolTest, EncryptSaveAndDump) {
  const std::string plain = Build(kSmallBook, "small.dat");
  const std::string password_file = File("password");
  WriteFileBytes(password_file, {'p', 'w', '\n'});
  const std::string encrypted = File("small.enc");
  ToolRun run = Tool({"build", kSmallBook, "-o", encrypted, "-e", "--password-file", password_file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFileBytes(encrypted), ReadFileBytes(plain));
  EXPECT_EQ(ReadFileBytes(encrypted).size() % 8, 0u);

  run = Tool({"save", encrypted, "-e", "--password-file", password_file, "-o", File("saved.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(File("saved.dat")), ReadFileBytes(plain));
  setenv("MYBOOK_PASSWORD", "wrong", 1);
  EXPECT_EQ(Tool({"save", encrypted, "-e", "-o", File("wrong.dat")}).status, 1);

  run = Tool({"dump", plain, "-o", File("report.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<unsigned char> report = ReadFileBytes(File("report.txt"));
  const std::string head("B\0o\0o\0k\0I\0d\0:\0", 14);
  ASSERT_GE(report.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), report.begin()));

  EXPECT_EQ(Tool({"dump", plain, "-o", File("missing/report.txt")}).status, 1);
  EXPECT_EQ(Tool({"save", plain, "-o", dir_.path()}).status, 1);
}

}  // namespace
}  // namespace mybook
