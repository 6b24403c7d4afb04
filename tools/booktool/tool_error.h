// The two kinds of failure the tool reports, each with its exit status:
// a problem with a book or a file (1) and a misuse of the command line (2).
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_ERROR_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_ERROR_H_

#include <stdexcept>
#include <string>

#include "content/book_error.h"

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

// Arguments the command line accepts but that cannot be used together.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_ERROR_H_
