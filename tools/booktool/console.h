// The standard streams a run of booktool talks through, and whether each is
// a terminal: main fills it from the process, tests from string streams.
#ifndef MYBOOK_TOOLS_BOOKTOOL_CONSOLE_H_
#define MYBOOK_TOOLS_BOOKTOOL_CONSOLE_H_

#include <istream>
#include <ostream>
#include <string>

namespace mybook::booktool {

class StdoutBuffer;

struct Console {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  // A terminal on stdin lets the tool prompt for a password; on stdout it
  // refuses binary output and escapes control characters; on stderr it
  // shows progress.
  bool in_terminal = false;
  bool out_terminal = false;
  bool err_terminal = false;
  // main's stdout, which keeps the reason of a failed write and is closed
  // when the command ends; null where `out` is another stream.
  StdoutBuffer* out_buffer = nullptr;
};

// The name that messages give the file "-" stands for.
constexpr const char* kStdinName = "<stdin>";

inline bool IsStandardStream(const std::string& path) { return path == "-"; }

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_CONSOLE_H_
