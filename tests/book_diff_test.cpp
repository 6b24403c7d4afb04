// booktool diff: a table of edits to the sample book, each with its text
// report, its JSON report and its exit status; books that differ only in
// their pool layout or their encryption hold the same content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/tool_run.h"
#include "tests/support/environment.h"

namespace mybook {
namespace {

using nlohmann::json;
using test::ReadFileBytes;
using test::Tool;
using test::ToolRun;
using test::WriteFileBytes;

// Drives booktool through its command line: JSON books are built into book files, pairs of them
// are compared with diff, and output and exit status are checked, where 0 means the same content,
// 1 a difference and 2 trouble. Each test starts from base_, the sample built unedited, and most
// variants come from editing parsed JSON and building again. The files built go into the fixture's
// scratch directory, and reports are expected to name them by the path given on the command line.
// The password travels through an environment variable, which SetUp clears before each test.
const std::string kSample = MYBOOK_SAMPLE_JSON;

json ReadJson(const std::string& path) {
  const std::vector<unsigned char> bytes = ReadFileBytes(path);
  return json::parse(bytes.begin(), bytes.end());
}

// dump() throws when a string is not valid UTF-8, so text that UTF-8 cannot hold has to come in as
// an array of code units.
void WriteJson(const std::string& path, const json& j) {
  const std::string text = j.dump();
  WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

class BookDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value from the shell or from an earlier test in the same process would otherwise reach
    // runs that are meant to have no password.
    test::RemoveEnvironment("MYBOOK_PASSWORD");
    base_ = Build(ReadJson(kSample), "a.dat");
  }

  // Returns the path of the built book. A failed build is recorded but does not stop the test,
  // because ASSERT macros need a void function, so the path comes back all the same. A name given
  // twice writes over the earlier files.
  std::string Build(const json& book, const std::string& name,
                    std::vector<std::string> extra = {}) {
    const std::string json_path = dir_.File(name + ".json");
    WriteJson(json_path, book);
    std::vector<std::string> args = {"build", json_path, "-o", dir_.File(name)};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return dir_.File(name);
  }

  // googletest makes a new fixture object for each test, so no test sees the files of another.
  test::ScratchDir dir_;
  std::string base_;
};

TEST_F(BookDiffTest, EditsAreReportedInTextAndJson) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* text;     // the report after its two heading lines
    const char* changes;  // the "changes" of the JSON report
  };
  // Places count from 1 and paths from 0, so the first lesson is both lesson 1 and Lessons[0]. An
  // added record has a null path_a, a removed one a null path_b, and a moved one has both.
  const Case cases[] = {
      {"changed English text",
       [](json& b) { b["Lessons"][0]["KeySentences"][0]["English"] = "Good evening."; },
       "changed lesson 1 (id 1), key sentence 1 (id 101)\n"
       "    English: \"Good morning.\" -> \"Good evening.\"\n"
       "1 sentence changed\n",
       R"j([{"change": "changed", "what": "key sentence",
            "place": "lesson 1 (id 1), key sentence 1 (id 101)",
            "path_a": "Lessons[0].KeySentences[0]",
            "path_b": "Lessons[0].KeySentences[0]", "id": 101,
            "fields": [{"field": "English", "old": "Good morning.",
                        "new": "Good evening."}]}])j"},
      {"removed dialog",
       [](json& b) { b["Lessons"][0]["Dialogs"].erase(0); },
       "removed lesson 1 (id 1), dialog 1 (id 1), with 2 sentences\n"
       "1 dialog removed\n",
       R"j([{"change": "removed", "what": "dialog",
            "place": "lesson 1 (id 1), dialog 1 (id 1)",
            "path_a": "Lessons[0].Dialogs[0]", "path_b": null, "id": 1,
            "sentences": 2}])j"},
      {"added lesson",
       [](json& b) {
         // The sample has two lessons, so this one lands at Lessons[2]. It names no dialogs or
         // articles, so the case also needs build to accept a lesson without them.
         b["Lessons"].push_back(json::parse(R"({
             "LessonId": 3, "LessonEn": "Numbers", "LessonCn": "数字",
             "KeySentences": [{"SentenceId": 601, "English": "One, two."}]})"));
       },
       "added lesson 3 (id 3): \"Numbers\", with 1 sentence\n"
       "1 lesson added\n",
       R"j([{"change": "added", "what": "lesson", "place": "lesson 3 (id 3)",
            "path_a": null, "path_b": "Lessons[2]", "id": 3,
            "label": "Numbers", "sentences": 1}])j"},
      {"changed lesson title",
       [](json& b) { b["Lessons"][1]["LessonEn"] = "In class"; },
       "changed lesson 2 (id 2)\n"
       "    LessonEn: \"At school\" -> \"In class\"\n"
       "1 lesson changed\n",
       R"j([{"change": "changed", "what": "lesson", "place": "lesson 2 (id 2)",
            "path_a": "Lessons[1]", "path_b": "Lessons[1]", "id": 2,
            "fields": [{"field": "LessonEn", "old": "At school",
                        "new": "In class"}]}])j"},
      {"changed header",
       [](json& b) {
         // Two fields of one record make one change with two entries under "fields", and Grade
         // stays a number in the JSON report.
         b["BookName"] = "Book Two";
         b["Grade"] = 4;
       },
       "changed header\n"
       "    BookName: \"Book One\" -> \"Book Two\"\n"
       "    Grade: 3 -> 4\n"
       "header changed\n",
       R"j([{"change": "changed", "what": "header", "place": "header",
            "path_a": "", "path_b": "",
            "fields": [{"field": "BookName", "old": "Book One", "new": "Book Two"},
                       {"field": "Grade", "old": 3, "new": 4}]}])j"},
      {"reordered pair of sentences",
       [](json& b) {
         json& key = b["Lessons"][1]["KeySentences"];
         // After a swap either sentence could be called the moved one. The report is expected to
         // name just one: id 502, from index 1 to index 0.
         std::swap(key[0], key[1]);
       },
       "moved lesson 2 (id 2), key sentence 1 (id 502): was key sentence 2\n"
       "1 sentence moved\n",
       R"j([{"change": "moved", "what": "key sentence",
            "place": "lesson 2 (id 2), key sentence 1 (id 502)",
            "path_a": "Lessons[1].KeySentences[1]",
            "path_b": "Lessons[1].KeySentences[0]", "id": 502}])j"},
      {"sentence added to a paragraph, a reading text changed",
       [](json& b) {
         json& paragraph = b["Lessons"][0]["ReadingArticles"][0]["Paragraphs"][0];
         // 0xD800 is a high surrogate with no low one behind it, so the text is given as units.
         // The text report escapes it, while the JSON report gives the whole new text as the
         // numbers 55296 and 120.
         paragraph[1]["Chinese"] = {{"Text", {0xD800, 'x'}}};
         // Each inner brace pair starts with a string, so nlohmann json makes one object of them,
         // not an array of arrays.
         paragraph.push_back({{"SentenceId", 403}, {"English", "Then\tI go."}});
       },
       "changed lesson 1 (id 1), article 1 (id 1), paragraph 1, sentence 2 (id 402)\n"
       "    Chinese: \"然后我吃早饭。\" -> \"\\uD800x\"\n"
       "added lesson 1 (id 1), article 1 (id 1), paragraph 1, sentence 3 (id 403): "
       "\"Then\\tI go.\"\n"
       "1 sentence changed, 1 sentence added\n",
       R"j([{"change": "changed", "what": "sentence",
            "place": "lesson 1 (id 1), article 1 (id 1), paragraph 1, sentence 2 (id 402)",
            "path_a": "Lessons[0].ReadingArticles[0].Paragraphs[0][1]",
            "path_b": "Lessons[0].ReadingArticles[0].Paragraphs[0][1]", "id": 402,
            "fields": [{"field": "Chinese", "old": "然后我吃早饭。",
                        "new": [55296, 120]}]},
           {"change": "added", "what": "sentence",
            "place": "lesson 1 (id 1), article 1 (id 1), paragraph 1, sentence 3 (id 403)",
            "path_a": null,
            "path_b": "Lessons[0].ReadingArticles[0].Paragraphs[0][2]", "id": 403,
            "label": "Then\tI go.", "sentences": 1}])j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh parse for each case keeps one case's edit out of the next.
    json edited = ReadJson(kSample);
    c.edit(edited);
    const std::string changed = Build(edited, "b.dat");

    const ToolRun text = Tool({"diff", base_, changed});
    EXPECT_EQ(text.status, 1) << text.err;
    // The whole output is compared, so an extra line fails the case as much as a missing one.
    EXPECT_EQ(text.out, "--- " + base_ + "\n+++ " + changed + "\n" + c.text);
    EXPECT_EQ(text.err, "");

    const ToolRun machine = Tool({"diff", "--json", base_, changed});
    EXPECT_EQ(machine.status, 1) << machine.err;
    const json report = json::parse(machine.out);
    EXPECT_EQ(report["a"], base_);
    EXPECT_EQ(report["b"], changed);
    EXPECT_EQ(report["same"], false);
    // Parsed values are compared, so key order and spacing do not matter, but the order of the
    // changes does.
    EXPECT_EQ(report["changes"], json::parse(c.changes)) << report["changes"].dump(2);
  }
}

// Ids that repeat are matched by their order among the repeats: the second
// sentence with id 0 goes with the second, whatever the first holds.
TEST_F(BookDiffTest, RepeatedIdsAreMatchedByPosition) {
  json a = ReadJson(kSample);
  for (json& s : a["Lessons"][1]["KeySentences"]) s["SentenceId"] = 0;
  const std::string first = Build(a, "repeated-a.dat");
  // The edit is on the second repeat: pairing by id alone could compare it with the first sentence
  // and report other texts.
  a["Lessons"][1]["KeySentences"][1]["English"] = "Listen.";
  const std::string second = Build(a, "repeated-b.dat");

  const ToolRun run = Tool({"diff", first, second});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "--- " + first + "\n+++ " + second + "\n" +
                         "changed lesson 2 (id 2), key sentence 2 (id 0)\n"
                         "    English: \"Listen and repeat.\" -> \"Listen.\"\n"
                         "1 sentence changed\n");
}

// The same content in other bytes: the strings one byte further on (every
// one at an odd offset), the export/build round trip, the encrypted book.
TEST_F(BookDiffTest, SameContentInOtherBytesHasNoDifferences) {
  const std::string exported = dir_.File("a-export.json");
  ASSERT_EQ(Tool({"export", base_, "-o", exported}).status, 0);
  json shifted = ReadJson(exported);
  // A std::function, because the lambda has to call itself by name.
  std::function<void(json&)> shift = [&](json& node) {
    if (node.is_object() && node.contains("Offset")) {
      node["Offset"] = node["Offset"].get<std::uint32_t>() + 1;
    }
    // Iterating a number or string in nlohmann json yields the value itself once, so without this
    // check the recursion would never end.
    if (node.is_structured()) {
      for (json& child : node) shift(child);
    }
  };
  shift(shifted);
  const std::string moved_pool = Build(shifted, "shifted.dat");
  // Were the bytes equal, the comparison below would prove nothing about a moved pool.
  ASSERT_NE(ReadFileBytes(moved_pool), ReadFileBytes(base_));

  const std::string round_trip = Build(ReadJson(exported), "round-trip.dat");
  // Set before the build, since --encrypt is given no other password; the diff runs on the
  // encrypted book rely on it too.
  test::SetEnvironment("MYBOOK_PASSWORD", "secret");
  const std::string encrypted =
      Build(ReadJson(kSample), "encrypted.dat", {"--encrypt"});

  // The two books must stay the last two arguments, as the loop takes the expected headings from
  // there.
  const std::vector<std::vector<std::string>> same = {
      {"diff", base_, moved_pool},
      {"diff", round_trip, base_},
      {"diff", "--encrypted-b", base_, encrypted},
      {"diff", "-e", encrypted, encrypted},
  };
  for (const std::vector<std::string>& args : same) {
    SCOPED_TRACE(args.end()[-2] + " " + args.back());
    const ToolRun text = Tool(args);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "--- " + args.end()[-2] + "\n+++ " + args.back() +
                            "\nno differences\n");
    std::vector<std::string> json_args = args;
    // Goes in at index 1, right behind the subcommand, so the books keep their places at the end.
    json_args.insert(json_args.begin() + 1, "--json");
    const ToolRun machine = Tool(json_args);
    EXPECT_EQ(machine.status, 0) << machine.err;
    const json report = json::parse(machine.out);
    EXPECT_EQ(report["same"], true);
    EXPECT_EQ(report["changes"], json::array());
  }
}

// Trouble is exit 2, as with diff(1), and never looks like "different".
TEST_F(BookDiffTest, TroubleExitsWithTwo) {
  // With a password at hand, the --encrypted-a case has to fail on the plain book itself and not
  // on a missing password.
  test::SetEnvironment("MYBOOK_PASSWORD", "secret");
  const std::vector<std::vector<std::string>> cases = {
      {"diff", base_, dir_.File("missing.dat")},
      {"diff", kSample, base_},                  // not a book
      {"diff", "--encrypted-a", base_, base_},   // a plain book does not decrypt
      {"diff", base_},                           // one book
      {"diff", "--password-file", kSample, base_, base_},  // nothing encrypted
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2);
    // Not even the two heading lines may come out before the trouble is found.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

}  // namespace
}  // namespace mybook
