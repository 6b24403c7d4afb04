// The subcommands of booktool, once their arguments are parsed. Each returns
// its exit status or throws BookError / UsageError; output files are written
// only when the whole command has succeeded.
#ifndef MYBOOK_TOOLS_BOOKTOOL_COMMANDS_H_
#define MYBOOK_TOOLS_BOOKTOOL_COMMANDS_H_

#include <ostream>
#include <string>

namespace mybook::booktool {

// A book to read, and how to decrypt it.
struct BookSource {
  std::string path;
  bool encrypted = false;
  std::string password_file;  // empty: the password comes from the environment
};

int RunInfo(const BookSource& source, std::ostream& out);

// Writes the JSON to `output`, or to `out` when `output` is empty.
int RunExport(const BookSource& source, const std::string& output,
              std::ostream& out);

// With `encrypt`, the book is written encrypted with the password from
// `password_file` or the environment.
int RunBuild(const std::string& json_path, const std::string& output,
             bool encrypt, const std::string& password_file);

// The text report of the book (CMyBook::Dump) into `output`.
int RunDump(const BookSource& source, const std::string& output);

// The book saved again as a plain file (CMyBook::BinToFile) into `output`:
// how an encrypted book is turned into a plain one.
int RunSave(const BookSource& source, const std::string& output);

// Exit 0 with one line on `out` when every reference is sound; else one
// line per problem on `err` and exit 1.
int RunCheck(const BookSource& source, std::ostream& out, std::ostream& err);

// The book as one HTML page (see html_page.h), written to `output` as it is
// made, or to `out` when `output` is empty or "-".
int RunHtml(const BookSource& source, const std::string& output,
            std::ostream& out);

// What changed from book `a` to book `b`, as text or with `json` as JSON on
// `out`. Exit 0 when they hold the same content, 1 when they differ.
int RunDiff(const BookSource& a, const BookSource& b, bool json,
            std::ostream& out);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_COMMANDS_H_
