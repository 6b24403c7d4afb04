// booktool's failures as a user meets them: for each case the command, its
// exit status and its whole error line. Outputs that fail (/dev/full, as
// stdout and as -o), outputs that are an input (by name, through links,
// through stdin and stdout), the kind of file (JSON and book swapped, a cut
// book, an encrypted one), every usage error, and inputs that are no file
// (devices, directories), too large, an empty password, backslash paths and
// control characters in a message. Runs in process; where stdin or stdout
// must be a file, the program itself runs with them redirected (POSIX).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/environment.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using test::ReadFileBytes;
using test::Replace;
using test::Tool;
using test::ToolRun;
using test::WriteFileBytes;

const std::string kTestData = MYBOOK_TOOL_TESTDATA;
const char kDir[] = "$DIR";

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

#if !defined(_WIN32)
// The booktool program with stdin read from `in` and stdout written to
// `out` (appended to, so that a test sees whether it was written), stderr
// caught.
ToolRun RunProgram(const std::vector<std::string>& args, const std::string& in,
                   const std::string& out) {
  int err_pipe[2];
  ToolRun run;
  if (::pipe(err_pipe) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    const int in_fd = ::open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
    if (in_fd < 0 || out_fd < 0) ::_exit(126);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_pipe[1], 2);
    std::vector<char*> argv = {const_cast<char*>("booktool")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(MYBOOK_BOOKTOOL, argv.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(err_pipe[0], buffer, sizeof(buffer))) > 0;) {
    run.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
#endif

class BookToolMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveEnvironment("MYBOOK_PASSWORD");
    const std::vector<unsigned char> book = ReadFileBytes(kTestData + "/small_book.dat");
    WriteFileBytes(File("b.dat"), book);
    WriteFileBytes(File("b.enc"), ReadFileBytes(kTestData + "/small_book.enc"));
    WriteFileBytes(File("cut.dat"), std::vector<unsigned char>(book.begin(), book.begin() + 1000));
    WriteFileBytes(File("cut-800.dat"), std::vector<unsigned char>(book.begin(), book.begin() + 800));
    WriteFileBytes(File("j.json"), ReadFileBytes(kTestData + "/small_book.json"));
    WriteFileBytes(File("pw.txt"), Bytes("pw\n"));
    WriteFileBytes(File("empty-pw.txt"), Bytes("\n"));
    WriteFileBytes(File("big-pw.txt"), std::vector<unsigned char>(5000, 'x'));
    WriteFileBytes(File("key.json"), Bytes("{\"\\u001b]0;PWNED\\u0007\\u001b[2J\": 1}"));
  }


 public:
  std::string File(const std::string& name) const { return dir_.File(name); }

  // `text` with the scratch directory shown as $DIR.
  std::string Shown(const std::string& text) const {
    return Replace(text, dir_.path(), kDir);
  }
  std::vector<std::string> Args(const std::vector<std::string>& args) const {
    std::vector<std::string> out;
    for (const std::string& a : args) out.push_back(Replace(a, kDir, dir_.path()));
    return out;
  }

 protected:
  test::ScratchDir dir_;
};

struct Case {
  std::vector<std::string> args;
  int status;
  std::string message;  // the whole of stderr, $DIR for the directory
  std::string input = "";  // stdin's text
};

void ExpectCases(const BookToolMessageTest& t, const std::vector<Case>& cases,
                 const std::function<ToolRun(const std::vector<std::string>&, const std::string&)>& run) {
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ToolRun result = run(c.args, c.input);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(t.Shown(result.err), c.message);
  }
}

TEST_F(BookToolMessageTest, UsageErrorsNameTheHelpOfTheirCommand) {
  const std::string b = std::string(kDir) + "/b.dat";
  const std::vector<Case> cases = {
      {{}, 2, "booktool: a command is required; see 'booktool help'\n"},
      {{"inf", b}, 2, "booktool: unknown command 'inf'; did you mean 'info'?\n"},
      {{"frobnicate"}, 2, "booktool: unknown command 'frobnicate'; see 'booktool help'\n"},
      {{"help", "exprt"}, 2, "booktool: unknown command 'exprt'; did you mean 'export'?\n"},
      {{"view", b, "extra.dat"}, 2,
       "booktool: unexpected argument 'extra.dat'; see 'booktool help view'\n"},
      {{"view", "--pasword=SECRET", b}, 2,
       "booktool: unknown option '--pasword'; see 'booktool help view'\n"},
      {{"view"}, 2, "booktool: 'booktool view' needs BOOK; see 'booktool help view'\n"},
      {{"build", b}, 2, "booktool: 'booktool build' needs --output; see 'booktool help build'\n"},
      {{"view", b, "--lesson"}, 2, "booktool: --lesson needs a value; see 'booktool help view'\n"},
      {{"view", "--lesson", "0", b}, 2,
       "booktool: --lesson counts from 1; '0' is no lesson number; see 'booktool help view'\n"},
      {{"view", "--lesson", "x", b}, 2,
       "booktool: --lesson counts from 1; 'x' is no lesson number; see 'booktool help view'\n"},
      {{"view", "--lesson", "3", b}, 2, "booktool: --lesson 3: $DIR/b.dat has 2 lessons\n"},
      {{"info", "--password-file", "pw.txt", b}, 2,
       "booktool: --password-file needs --encrypted; see 'booktool help info'\n"},
      {{"dump", "--utf8", "--utf16", b}, 2,
       "booktool: --utf8 and --utf16 cannot be given together; see 'booktool help dump'\n"},
      {{"diff", "--password-file", "pw.txt", b, b}, 2,
       "booktool: --password-file needs -e, --encrypted-a or --encrypted-b; "
       "see 'booktool help diff'\n"},
      {{"view", "--password", b}, 2,
       "booktool: a password is never given on the command line, where others can read it: "
       "use --password-file FILE, MYBOOK_PASSWORD or the prompt\n"},
      {{"info", "-e", b}, 2,
       "booktool: an encrypted book needs a password: give --password-file FILE, set "
       "MYBOOK_PASSWORD or run on a terminal\n"},
      {{"-V"}, 0, ""},
  };
  ExpectCases(*this, cases, [&](const std::vector<std::string>& args, const std::string& in) {
    return Tool(Args(args), in);
  });
  EXPECT_EQ(Tool({"-V"}).out.rfind("booktool (mybook) ", 0), 0u);
  EXPECT_EQ(Tool({"-V"}).out, Tool({"--version"}).out);
}

TEST_F(BookToolMessageTest, TheKindOfFileIsNamed) {
  const std::string d = std::string(kDir) + "/";
  const std::vector<Case> cases = {
      {{"view", d + "j.json"}, 1,
       "booktool: $DIR/j.json looks like JSON: build a book from it with 'booktool build'\n"},
      {{"check", d + "j.json"}, 1,
       "booktool: $DIR/j.json looks like JSON: build a book from it with 'booktool build'\n"},
      {{"build", d + "b.dat", "-o", d + "out.dat"}, 1,
       "booktool: $DIR/b.dat is not JSON (it looks like a book file)\n"},
      {{"build", "-", "-o", d + "out.dat"}, 1,
       "booktool: <stdin> is not JSON (it looks like a book file)\n",
       std::string("\x2A\0\0\0", 4)},
      {{"info", d + "cut.dat"}, 1,
       "booktool: $DIR/cut.dat: the book is cut short: the file ends at byte 1000 inside "
       "lesson 1, article 1's ReadingTitleEn; the file may be encrypted: give -e\n"},
      // Whole cipher blocks: an encrypted book read as plain may read as one
      // cut short, so the hint comes with it.
      {{"info", d + "cut-800.dat"}, 1,
       "booktool: $DIR/cut-800.dat: the book is cut short: the file ends at byte 800 inside "
       "lesson 1, dialog 1's sentences; the file may be encrypted: give -e\n"},
      {{"info", d + "b.enc"}, 1,
       "booktool: $DIR/b.enc: not a book: lesson 1: 742799185 key sentences need 49024746210 "
       "bytes from byte 0x298, but the file ends 1056 bytes later; the file may be encrypted: "
       "give -e\n"},
      // encrypt takes no password to open with, so the hint names no option.
      {{"encrypt", d + "b.enc", "-o", d + "out.dat"}, 1,
       "booktool: $DIR/b.enc: not a book: lesson 1: 742799185 key sentences need 49024746210 "
       "bytes from byte 0x298, but the file ends 1056 bytes later; the file may be encrypted\n"},
  };
  ExpectCases(*this, cases, [&](const std::vector<std::string>& args, const std::string& in) {
    return Tool(Args(args), in);
  });
  EXPECT_FALSE(dir_.Entries().count("out.dat"));
}

// Inputs that are no file, or too large, are refused with the reason; an
// exception of the system's streams (a directory as the password file)
// never escapes.
TEST_F(BookToolMessageTest, InputsAreFilesWithinTheirLimits) {
  const std::string d = std::string(kDir) + "/";
  std::vector<Case> cases = {
      {{"info", kDir}, 1, "booktool: cannot open $DIR: Is a directory\n"},
      {{"build", kDir, "-o", d + "out.dat"}, 1, "booktool: cannot open $DIR: Is a directory\n"},
      {{"encrypt", d + "b.dat", "-o", d + "out.enc", "--password-file", kDir}, 1,
       "booktool: cannot open the password file $DIR: Is a directory\n"},
      {{"encrypt", d + "b.dat", "-o", d + "out.enc", "--password-file", d + "big-pw.txt"}, 1,
       "booktool: the password file $DIR/big-pw.txt is larger than a password file may be "
       "(4096 bytes)\n"},
      {{"encrypt", d + "b.dat", "-o", d + "out.enc", "--password-file", "-"}, 1,
       "booktool: the password file <stdin> is larger than a password file may be (4096 bytes)\n",
       std::string(4097, 'x')},
      {{"info", "-e", "--password-file", d + "none.txt", d + "b.enc"}, 1,
       "booktool: cannot open the password file $DIR/none.txt: No such file or directory\n"},
  };
#if !defined(_WIN32)
  for (const char* command : {"info", "check", "export"}) {
    cases.push_back({{command, "/dev/zero"}, 1,
                     "booktool: cannot open /dev/zero: it is a device, not a file; give a "
                     "file, a pipe or -\n"});
  }
  cases.push_back({{"build", "/dev/zero", "-o", d + "out.dat"}, 1,
                   "booktool: cannot open /dev/zero: it is a device, not a file; give a file, "
                   "a pipe or -\n"});
  cases.push_back({{"encrypt", d + "b.dat", "-o", d + "out.enc", "--password-file", "/dev/zero"},
                   1,
                   "booktool: cannot open the password file /dev/zero: it is a device, not a "
                   "file; give a file, a pipe or -\n"});
#endif
  ExpectCases(*this, cases, [&](const std::vector<std::string>& args, const std::string& in) {
    return Tool(Args(args), in);
  });
  EXPECT_FALSE(dir_.Entries().count("out.dat"));
  EXPECT_FALSE(dir_.Entries().count("out.enc"));
}

TEST_F(BookToolMessageTest, EmptyPasswordEncryptsOnlyWhenAllowed) {
  const std::string d = std::string(kDir) + "/";
  const std::string refused =
      "booktool: the password is empty, which keeps the book from no one: give one, or "
      "--allow-empty-password to encrypt with it anyway\n";
  const std::string empty = d + "empty-pw.txt";
  const std::vector<Case> cases = {
      {{"encrypt", d + "b.dat", "-o", d + "e.enc", "--password-file", empty}, 2, refused},
      {{"build", d + "j.json", "-o", d + "e.enc", "--encrypt", "--password-file", empty}, 2,
       refused},
      {{"encrypt", d + "b.dat", "-o", d + "e.enc", "--password-file", empty,
        "--allow-empty-password"},
       0, ""},
      // An empty password still opens what it encrypted.
      {{"check", "-e", "--password-file", empty, d + "e.enc"}, 0, ""},
  };
  ExpectCases(*this, cases, [&](const std::vector<std::string>& args, const std::string& in) {
    return Tool(Args(args), in);
  });
}

// A backslash separates names in every path the tool takes, as in the
// library's; a failure gives the system's own reason.
TEST_F(BookToolMessageTest, BackslashesSeparateNames) {
  const std::string book = dir_.path() + "\\b.dat";
  ToolRun run = Tool({"info", book});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Book identifier"), std::string::npos);
  run = Tool({"save", book, "-o", dir_.path() + "\\no\\such.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Shown(run.err), "booktool: cannot write $DIR\\no\\such.dat: No such file or directory\n");
  run = Tool({"encrypt", book, "-o", File("e.enc"), "--password-file", dir_.path() + "\\pw.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
#if !defined(_WIN32)
  // A link to a file in a directory that is not there.
  ASSERT_EQ(::symlink("missing/x.dat", File("dangling").c_str()), 0);
  run = Tool({"save", book, "-o", File("dangling")});
  EXPECT_EQ(Shown(run.err), "booktool: cannot write $DIR/dangling: No such file or directory\n");
#endif
}

// Every message shows the control characters of what it quotes as escapes.
TEST_F(BookToolMessageTest, MessagesEscapeControlCharacters) {
  const ToolRun run = Tool({"build", File("key.json"), "-o", File("out.dat")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Shown(run.err),
            "booktool: $DIR/key.json: \\u001B]0;PWNED\\u0007\\u001B[2J: unknown key\n");
  // No such file, or (Windows) no such name: the reason is the system's.
  const ToolRun named = Tool({"info", File("new\nline\x1b[2J.dat")});
  EXPECT_EQ(Shown(named.err).rfind("booktool: cannot open $DIR/new\\u000Aline\\u001B[2J.dat: ", 0),
            0u)
      << named.err;
  EXPECT_EQ(named.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(named.err.find('\n'), named.err.size() - 1);
#if !defined(_WIN32)
  // A book whose name holds them: lint's count line names it too.
  std::filesystem::copy_file(std::filesystem::u8path(File("b.dat")),
                             std::filesystem::u8path(File("x\x1b[2J.dat")));
  const ToolRun lint = Tool({"lint", File("x\x1b[2J.dat")});
  EXPECT_NE(lint.err.find("x\\u001B[2J.dat: "), std::string::npos) << lint.err;
  EXPECT_EQ(lint.err.find('\x1b'), std::string::npos);
#endif
  // JSON to a terminal: JSON escapes C0 itself, DEL and the C1 controls are
  // escaped in JSON's own form, so that the text still parses.
  const std::string del_json = R"({"BookName": "a\u007fb\u0085c"})";
  WriteFileBytes(File("del.json"), std::vector<unsigned char>(del_json.begin(), del_json.end()));
  ASSERT_EQ(Tool({"build", File("del.json"), "-o", File("del.dat")}).status, 0);
  const ToolRun shown = Tool({"info", "--json", File("del.dat")}, "", /*terminal=*/true);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x7f'), std::string::npos);
  EXPECT_EQ(shown.out.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(shown.out)["BookName"], "a\x7f" "b\xc2\x85" "c");
}

// Through links, hard links and the standard streams, no output replaces an
// input, and nothing is written.
TEST_F(BookToolMessageTest, NoOutputIsAnInput) {
  const std::string d = std::string(kDir) + "/";
  std::filesystem::create_hard_link(std::filesystem::u8path(File("b.dat")),
                                    std::filesystem::u8path(File("hard.dat")));
  const std::vector<unsigned char> json = ReadFileBytes(File("j.json"));
  const std::vector<unsigned char> book = ReadFileBytes(File("b.dat"));
  std::vector<Case> cases = {
      {{"build", d + "j.json", "-o", d + "j.json"}, 1,
       "booktool: refusing to write $DIR/j.json: it is the input $DIR/j.json, which would be "
       "lost; give another output\n"},
      {{"save", d + "b.dat", "-o", d + "hard.dat"}, 1,
       "booktool: refusing to write $DIR/hard.dat: it is the input $DIR/b.dat, which would be "
       "lost; give another output\n"},
      {{"export", d + "b.dat", "-o", d + "b.dat"}, 1,
       "booktool: refusing to write $DIR/b.dat: it is the input $DIR/b.dat, which would be "
       "lost; give another output\n"},
      {{"encrypt", d + "b.dat", "-o", d + "pw.txt", "--password-file", d + "pw.txt"}, 1,
       "booktool: refusing to write $DIR/pw.txt: it is the input $DIR/pw.txt, which "
       "would be lost; give another output\n"},
  };
#if !defined(_WIN32)
  // Symbolic links need a privilege Windows does not give a test.
  ASSERT_EQ(::symlink(File("j.json").c_str(), File("link.json").c_str()), 0);
  ASSERT_EQ(::symlink(File("pw.txt").c_str(), File("pw-link.txt").c_str()), 0);
  cases.push_back({{"build", d + "link.json", "-o", d + "j.json"}, 1,
                   "booktool: refusing to write $DIR/j.json: it is the input $DIR/link.json, "
                   "which would be lost; give another output\n"});
  cases.push_back({{"encrypt", d + "b.dat", "-o", d + "pw-link.txt", "--password-file",
                    d + "pw.txt"},
                   1,
                   "booktool: refusing to write $DIR/pw-link.txt: it is the input $DIR/pw.txt, "
                   "which would be lost; give another output\n"});
#endif
  ExpectCases(*this, cases, [&](const std::vector<std::string>& args, const std::string& in) {
    return Tool(Args(args), in);
  });
  EXPECT_EQ(ReadFileBytes(File("j.json")), json);
  EXPECT_EQ(ReadFileBytes(File("b.dat")), book);
  EXPECT_EQ(ReadFileBytes(File("pw.txt")), Bytes("pw\n"));
}

// stdin or stdout that is an input: the program itself, its stdin read
// from a file and its stdout appended to one.
TEST_F(BookToolMessageTest, NoStandardStreamIsAnInput) {
#if defined(_WIN32)
  GTEST_SKIP() << "runs the program with fork and exec";
#else
  const std::string d = std::string(kDir) + "/";
  ASSERT_EQ(::link(File("b.dat").c_str(), File("hard.dat").c_str()), 0);
  const std::vector<unsigned char> json = ReadFileBytes(File("j.json"));
  const std::vector<unsigned char> book = ReadFileBytes(File("b.dat"));
  // stdin and stdout are files: the program itself, stdout appended to.
  const std::vector<std::pair<Case, std::string>> redirected = {
      {{{"build", "-", "-o", d + "j.json"}, 1,
        "booktool: refusing to write $DIR/j.json: it is the input <stdin>, which would be "
        "lost; give another output\n"},
       ""},
      {{{"export", d + "b.dat"}, 1,
        "booktool: refusing to write stdout: it is the input $DIR/b.dat, which would be lost; "
        "give another output\n"},
       "b.dat"},
      {{{"check", d + "hard.dat"}, 2,
        "booktool: refusing to write stdout: it is the input $DIR/hard.dat, which would be "
        "lost; give another output\n"},
       "b.dat"},
  };
  for (const auto& [c, out] : redirected) {
    SCOPED_TRACE(c.args[0]);
    const ToolRun run = RunProgram(Args(c.args), File("j.json"),
                                   out.empty() ? "/dev/null" : File(out));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Shown(run.err), c.message);
  }
  EXPECT_EQ(ReadFileBytes(File("j.json")), json);
  EXPECT_EQ(ReadFileBytes(File("b.dat")), book);
  EXPECT_EQ(ReadFileBytes(File("pw.txt")), Bytes("pw\n"));
#endif
}

// A full disk, as stdout and as -o, fails every command with the same
// words; diff and check give their trouble status.
TEST_F(BookToolMessageTest, EveryCommandChecksItsOutput) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/full";
#else
  const std::string b = File("b.dat");
  const std::string e = File("b.enc");
  const std::string pw = File("pw.txt");
  const std::string full = "booktool: cannot write stdout: No space left on device\n";
  const std::vector<std::pair<std::vector<std::string>, int>> to_stdout = {
      {{"info", b}, 1},
      {{"info", "--json", b}, 1},
      {{"view", b}, 1},
      {{"export", b}, 1},
      {{"check", b}, 2},
      {{"check", "--json", b}, 2},
      {{"dump", b}, 1},
      {{"html", b}, 1},
      {{"diff", b, b}, 2},
      {{"diff", "--json", b, b}, 2},
      {{"save", b, "-o", "-"}, 1},
      {{"encrypt", b, "-o", "-", "--password-file", pw}, 1},
      {{"decrypt", e, "-o", "-", "--password-file", pw}, 1},
      {{"build", File("j.json"), "-o", "-"}, 1},
      {{"help"}, 1},
      {{"help", "view"}, 1},
      {{"--help"}, 1},
      {{"-V"}, 1},
  };
  for (const auto& [args, status] : to_stdout) {
    SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
    const ToolRun run = RunProgram(args, "", "/dev/full");
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.err, full);
  }
  const std::vector<std::vector<std::string>> to_file = {
      {"export", b},      {"dump", b},    {"html", b},
      {"save", b},        {"decrypt", e, "--password-file", pw},
      {"encrypt", b, "--password-file", pw},
      {"build", File("j.json")},
  };
  for (std::vector<std::string> args : to_file) {
    SCOPED_TRACE(args[0]);
    args.insert(args.end(), {"-o", "/dev/full"});
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "booktool: cannot write /dev/full: No space left on device\n");
  }
#endif
}

}  // namespace
}  // namespace mybook
