// The subcommands of booktool, once their arguments are parsed. Each returns
// its exit status or throws BookError / UsageError; output files are
// replaced only when the whole command has succeeded. A path of "-" is
// stdin or stdout. What each writes to stdout is checked by the caller.
#ifndef MYBOOK_TOOLS_BOOKTOOL_COMMANDS_H_
#define MYBOOK_TOOLS_BOOKTOOL_COMMANDS_H_

#include <string>
#include <vector>

#include "content/book_view.h"
#include "tools/booktool/console.h"

namespace mybook::booktool {

// How to decrypt the books a command reads.
struct Decryption {
  bool encrypted = false;
  std::string password_file;  // empty: the environment, else a prompt
};

// A book to read, and how to decrypt it.
struct BookSource {
  std::string path;
  Decryption decryption;
};

// How a new book is encrypted: only with `encrypt` (build) and with a
// password from `password_file`, the environment or a prompt, which may be
// empty only with `allow_empty_password`.
struct Encryption {
  bool encrypt = false;
  std::string password_file;
  bool allow_empty_password = false;
};

// With `json`, one JSON object of the same facts.
int RunInfo(const BookSource& source, bool json, const Console& console);

int RunView(const BookSource& source, const content::ViewOptions& options,
            const Console& console);

// Writes the JSON to `output` (stdout when empty or "-").
int RunExport(const BookSource& source, const std::string& output,
              const Console& console);

// With `encryption.encrypt`, the book is written encrypted.
int RunBuild(const std::string& json_path, const std::string& output,
             const Encryption& encryption, const Console& console);

// Exit 0 with one "PATH: ok" line on stdout for each sound book; one error
// line per problem on stderr and exit 1 when any book has one. With `json`, one
// line on stdout per book instead: {"File", "Ok", "Faults": [{"Place",
// "Message", ...}]}.
int RunCheck(const std::vector<std::string>& paths, const Decryption& decryption,
             bool json, const Console& console);

enum class ReportEncoding { kDefault, kUtf8, kUtf16 };

// The text report of the book into `output` (stdout when empty or "-"):
// by default UTF-8 on stdout and the library's UTF-16LE in a file.
int RunDump(const BookSource& source, const std::string& output,
            ReportEncoding encoding, const Console& console);

// The book saved again by the library's rule into `output`: an encrypted
// one encrypted again with its password, unless `plain` (decrypt is save
// with `plain`).
int RunSave(const BookSource& source, const std::string& output, bool plain,
            const Console& console);

// The book with its pool laid out anew, as build lays a fresh book's: each
// string some reference reaches, once; saved into `output` as RunSave
// saves.
int RunCompact(const BookSource& source, const std::string& output, bool plain,
               const Console& console);

// The plain book `plain` encrypted into `output`.
int RunEncrypt(const std::string& plain, const std::string& output,
               const Encryption& encryption, const Console& console);

// The book as one HTML page (see html_page.h), written to `output` (stdout
// when empty or "-") as it is made.
int RunHtml(const BookSource& source, const std::string& output,
            const Console& console);

// What changed from book `a` to book `b` (see book_diff.h), as text or with
// `json` as JSON on stdout. Both are read with one password. Exit 0 when
// they hold the same content, 1 when they differ.
int RunDiff(const BookSource& a, const BookSource& b, bool json,
            const Console& console);

// What `lint` checks and how it reports.
struct LintRequest {
  std::vector<std::string> paths;
  Decryption decryption;
  std::string media_dir;               // empty: wave files are not looked for
  std::vector<std::string> enable;     // codes or names; empty: every rule
  std::vector<std::string> disable;    // codes or names
  std::string severity = "note";       // the least severity reported
  bool json = false;
};

// The rules: code, severity, name and what each finds, one a line.
int RunLintList(const Console& console);

// The findings of each book on stdout, one a line, and a count for each on
// stderr; with `json`, one JSON object per book, one a line: {"File",
// "Findings": [...], "Errors", "Warnings", "Notes"} or {"File", "Error"}.
// Exit 0 when no finding is an error, 1 when one is, 2 when a book cannot
// be read.
int RunLint(const LintRequest& request, const Console& console);

// The texts of the book as a CSV table (see content/text_table.h) into
// `output` (stdout when empty or "-").
int RunTableExport(const BookSource& source, const std::string& output,
                   const Console& console);

// The book with the texts of the table `csv` in place of its own, saved
// into `output`, encrypted again as the book was unless `plain`; nothing is
// written unless every row applies.
int RunTableApply(const BookSource& source, const std::string& csv,
                  const std::string& output, bool plain, const Console& console);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_COMMANDS_H_
