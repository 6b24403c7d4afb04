// booktool's output compared with stored expected files: each command on
// the sample and on built fixtures, and the messages of its failures. The
// scratch directory shows as $DIR. MYBOOK_UPDATE_EXPECTED=1 writes the
// expected files anew from what the tool prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/tool_run.h"
#include "tests/support/environment.h"

namespace mybook {
namespace {

using test::ReadFileBytes;
using test::Replace;
using test::Tool;
using test::ToolRun;
using test::WriteFileBytes;

// The suite builds its books once into a shared scratch directory, and one test then walks a table
// of command lines over them. Each row writes its paths with a placeholder, which becomes the real
// directory before the run and is put back in the output, so the expected files don't depend on
// where the directory lies. Exit status, stdout and stderr are joined into one text and compared
// as a whole.
const std::string kTestData = MYBOOK_TOOL_TESTDATA;
const std::string kDir = "$DIR";
#if defined(_WIN32)
const char* const kNullDevice = "NUL";
#else
// The device-output row has one expected file for both platforms, so it passes on both only while
// the output leaves out the device's name.
const char* const kNullDevice = "/dev/null";
#endif

// A file that cannot be opened reads as empty text. A missing expected file therefore fails its
// row, since the compared text starts with "status: ". Binary mode keeps line ends as they are
// stored.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where the small fixture's records are (its layout is pinned by the info
// test of booktool_test): the cuts land in each kind of record.
struct Cut {
  const char* name;
  // Bytes kept from the front of small.dat; it must not exceed that file's size, because the copy
  // ends at begin() + length.
  std::size_t length;
};
// The first lesson starts at byte 228, so 227 stops one byte short of it and 228 exactly before
// it. Its own record takes 448 bytes, up to 676, so 300 falls inside. The records end at 1620 and
// the image at 1712, so 1700 cuts the string pool.
const Cut kCuts[] = {
    {"cut-0", 0},         {"cut-100", 100},    {"cut-227", 227},
    {"cut-228", 228},     {"cut-lesson", 300}, {"cut-dialog", 800},
    {"cut-article", 1000}, {"cut-pool", 1700},
};

class BookToolOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A password left in the caller's environment could change what the rows without
    // --password-file print.
    test::RemoveEnvironment("MYBOOK_PASSWORD");
    dir_ = new test::ScratchDir("booktool");
    // dir_ is static, so the lambda uses it without a capture, but it must be set before the first
    // call.
    const auto build = [](const std::string& json, const std::string& name) {
      const ToolRun run = Tool({"build", json, "-o", dir_->File(name)});
      // ASSERT returns from the lambda only: a failed build is reported and the setup goes on to
      // the next book.
      ASSERT_EQ(run.status, 0) << run.err;
    };
    build(kTestData + "/small_book.json", "small.dat");
    build(kTestData + "/odd_book.json", "odd.dat");
    build(MYBOOK_SAMPLE_JSON, "sample.dat");
    WriteFileBytes(dir_->File("pw.txt"), {'p', 'w', '\n'});
    WriteFileBytes(dir_->File("wrong.txt"), {'n', 'o'});
    // The rows that use small.enc give it the wrong password or none.
    const ToolRun run = Tool({"encrypt", dir_->File("small.dat"), "-o",
                              dir_->File("small.enc"), "--password-file",
                              dir_->File("pw.txt")});
    // Here ASSERT leaves the setup itself, so no cuts are written if the encryption failed.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<unsigned char> small = ReadFileBytes(dir_->File("small.dat"));
    for (const Cut& cut : kCuts) {
      WriteFileBytes(dir_->File(cut.name),
                     std::vector<unsigned char>(small.begin(), small.begin() + cut.length));
    }
  }
  static void TearDownTestSuite() { delete dir_; }

  // Static because the suite setup is static and googletest makes a new fixture object for each
  // test.
  static test::ScratchDir* dir_;
};

test::ScratchDir* BookToolOutputTest::dir_ = nullptr;

struct Case {
  Case(const char* n, std::vector<std::string> a, bool t = false,
       std::string s = "")
      : name(n), args(std::move(a)), terminal(t), stdin_file(std::move(s)) {}
  // Must differ between rows: two rows of one name would share a file, and an update would keep
  // only the later text.
  const char* name;  // the expected file: testdata/expected/NAME.txt
  std::vector<std::string> args;
  bool terminal;           // stdout is a terminal
  std::string stdin_file;  // fed to stdin: @NAME a fixture, else the text
};

TEST_F(BookToolOutputTest, OutputMatchesExpectedFiles) {
  const std::string d = kDir + "/";
  std::vector<std::string> cuts = {"check"};
  // One check command takes all the cuts in table order, so adding or moving a cut changes what
  // check-cuts runs.
  for (const Cut& cut : kCuts) cuts.push_back(d + cut.name);
  const std::vector<std::string> json_build = {"build", "-", "-o", d + "out.dat"};
  // Rows run in order in the same directory. None may create none.dat, none.json or the directory
  // "no", as other rows need them to be absent.
  const Case cases[] = {
      {"help", {"help"}},
      {"help-view", {"help", "view"}},
      {"no-command", {}},
      {"unknown-command", {"inf"}},
      {"unknown-help-topic", {"help", "exprt"}},
      {"password-argument", {"view", "--password=SECRET", d + "small.dat"}},
      // A misspelt option is named without the value it carries.
      {"unknown-option", {"view", "--pasword=SECRET", d + "small.dat"}},
      {"unknown-short-option", {"view", d + "small.dat", "-zSECRET"}},
      // A misspelt option taken as another option's value is not repeated.
      {"option-value-taken-as-value",
       {"view", "--lesson", "--pasword=SECRET", d + "small.dat"}},
      {"lesson-out-of-range", {"view", "--lesson", "0", d + "small.dat"}},
      {"info-sample", {"info", d + "sample.dat"}},
      {"view-sample", {"view", d + "sample.dat"}},
      {"view-small-all", {"view", "--all", d + "small.dat"}},
      {"view-lesson", {"view", "--lesson", "2", d + "small.dat"}},
      {"view-lesson-out-of-range", {"view", "--lesson", "3", d + "small.dat"}},
      {"view-odd", {"view", d + "odd.dat"}},
      {"view-odd-terminal", {"view", d + "odd.dat"}, true},
      {"info-odd-terminal", {"info", d + "odd.dat"}, true},
      {"view-stdin", {"view", "-", "--lesson", "1"}, false, "@small.dat"},
      {"export-small", {"export", d + "small.dat"}},
      {"dump-small", {"dump", d + "small.dat"}},
      {"dump-odd-terminal", {"dump", d + "odd.dat"}, true},
      {"check-good", {"check", d + "small.dat", d + "sample.dat", d + "odd.dat"}},
      {"check-cuts", cuts},
      {"info-json", {"info", "--json", d + "small.dat"}},
      {"check-json", {"check", "--json", d + "small.dat", d + "cut-dialog", d + "cut-pool",
                      d + "none.dat"}},
      {"info-cut-dialog", {"info", d + "cut-dialog"}},
      {"wrong-password", {"info", "-e", d + "small.enc", "--password-file", d + "wrong.txt"}},
      {"forgotten-e", {"info", d + "small.enc"}},
      {"missing-book", {"info", d + "none.dat"}},
      {"directory-book", {"view", kDir}},
      {"missing-json", {"build", d + "none.json", "-o", d + "out.dat"}},
      {"unwritable-output", {"save", d + "small.dat", "-o", d + "no/such.dat"}},
      {"directory-output", {"export", d + "small.dat", "-o", kDir}},
      {"device-output", {"save", d + "small.dat", "-o", kNullDevice}},
      {"binary-to-terminal", {"save", d + "small.dat", "-o", "-"}, true},
      {"encrypt-to-terminal", {"encrypt", d + "small.dat", "-o", "-"}, true},
      {"decrypt-to-terminal", {"decrypt", d + "small.enc", "-o", "-"}, true},
      // Hostile JSON: every fault is a message with its place.
      {"json-overflow", json_build, false, R"({"Grade": 2, "BookId": 1e400})"},
      {"json-negative-overflow", json_build, false,
       R"({"Lessons": [{}, {"Dialogs": [{"DialogId": -1e400}]}]})"},
      {"json-duplicate-key", json_build, false, R"({"BookId": 1, "BookId": 2})"},
      {"json-duplicate-nested-key", json_build, false,
       R"({"Lessons": [{"FreeDialog": [{"English": "a", "English": "b"}]}]})"},
      {"json-out-of-range", json_build, false,
       R"({"Lessons": [{}, {"LessonId": 2147483648}]})"},
      {"json-negative-offset", json_build, false,
       R"({"Lessons": [{"KeySentences": [{"Chinese": {"Offset": -1}}]}]})"},
      {"json-fraction", json_build, false, R"({"Grade": 1.5})"},
      {"json-lesson-not-object", json_build, false, R"({"Lessons": [{}, 7]})"},
      {"json-syntax", json_build, false, "{\"Lessons\": [{\"LessonId\": 1,}]}"},
      {"json-trailing", json_build, false, "{} {}"},
  };
  // Being set is what counts: even an empty value or 0 turns the update on.
  const bool update = std::getenv("MYBOOK_UPDATE_EXPECTED") != nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Replace(a, kDir, dir_->path()));
    std::string input;
    // rfind with position 0 tests only the start of the text. "@small.dat" feeds the bytes of
    // small.dat, so literal input cannot begin with @.
    if (c.stdin_file.rfind("@", 0) == 0) {
      input = ReadText(dir_->File(c.stdin_file.substr(1)));
    } else {
      input = c.stdin_file;
    }
    const ToolRun run = Tool(args, input, c.terminal);
    // The directory as written, and as JSON escapes it where its name has
    // backslashes (Windows).
    const std::string json_dir = Replace(dir_->path(), "\\", "\\\\");
    // A directory C:\t stands in JSON output as C:\\t, which a search for the plain path would
    // miss. Without backslashes both forms are equal and the first pass does the work.
    const auto shown_dir = [&](const std::string& text) {
      return Replace(Replace(text, json_dir, kDir), dir_->path(), kDir);
    };
    // No newline is added before the stderr marker, so output that lacks a final newline shows as
    // text running into the marker.
    const std::string shown = "status: " + std::to_string(run.status) +
                              "\n--- stdout\n" + shown_dir(run.out) +
                              "--- stderr\n" + shown_dir(run.err);
    const std::string expected_file = kTestData + "/expected/" + c.name + ".txt";
    if (update) {
      // An update run compares nothing and accepts whatever the tool prints, so the changed files
      // have to be read before they are kept.
      std::ofstream(expected_file, std::ios::binary) << shown;
      continue;
    }
    // EXPECT lets the loop go on, so one run reports each row that differs.
    EXPECT_EQ(shown, ReadText(expected_file)) << expected_file;
  }
}

}  // namespace
}  // namespace mybook
