// What the tool needs of the terminal and the standard streams: whether
// one is a terminal, stdout's writes and close, and the echo turned off
// while a password is typed. One file per platform.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TERMINAL_H_
#define MYBOOK_TOOLS_BOOKTOOL_TERMINAL_H_

#include <cstddef>
#include <string>

namespace mybook::booktool {

enum class StandardStream { kIn, kOut, kErr };

bool IsTerminal(StandardStream stream);

// The process's stdin and stdout pass bytes through unchanged, where the
// platform would otherwise translate line ends.
void UseBinaryStandardStreams();

// Writes up to `n` bytes to the process's stdout: the count, or -1 with
// errno set.
long WriteStandardOutput(const char* data, std::size_t n);

// Closes the process's stdout: 0, or the errno of the failure.
int CloseStandardOutput();

// A line typed at the console, read where the platform's console hands
// text over in its own units rather than as a stream of UTF-8 (Windows):
// kLine with `line` in UTF-8 and without its line end, kEnd when nothing
// was typed. kNotConsole where stdin is to be read as a stream.
enum class ConsoleRead { kNotConsole, kLine, kEnd };
ConsoleRead ReadConsoleLine(std::string* line);

// The echo of stdin off for as long as it lives, and back on after, on
// every path; nothing when stdin is no terminal.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TERMINAL_H_
