// The two kinds of failure the tool reports, each with its exit status:
// a problem with a book or a file (1) and a misuse of the command line (2),
// and the one way they reach stderr.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_ERROR_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_ERROR_H_

#include <stdexcept>
#include <string>

#include "content/book_error.h"
#include "tools/booktool/console.h"

namespace mybook::booktool {

enum ExitStatus { kExitOk = 0, kExitBookProblem = 1, kExitUsage = 2 };

// diff follows diff(1): 0 the same, 1 different, 2 any trouble.
enum DiffExitStatus { kExitBooksDiffer = 1, kExitDiffTrouble = 2 };

// lint follows the linters: 0 nothing at error level, 1 an error found, 2
// any trouble.
enum LintExitStatus { kExitLintErrors = 1, kExitLintTrouble = 2 };

// A book that cannot be loaded, a JSON file that does not describe a book,
// an output file that cannot be written: the book work's own failure.
using content::BookError;

// Arguments the command line accepts but that cannot be used together, or
// a run that lacks what it needs (a password); the message says what to do.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A misuse of the command's arguments themselves: the message is followed
// by a pointer to the command's help.
class ArgumentError : public UsageError {
 public:
  using UsageError::UsageError;
};

// `message` as one error line on stderr: "booktool: " and the message with
// every control character escaped, line ends too, so that no input (a key,
// a path, a text) can drive the terminal or forge a line.
void PrintError(const Console& console, const std::string& message);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_ERROR_H_
