// The terminal through the C runtime's _isatty and the console's modes.
#include "tools/booktool/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace mybook::booktool {

bool IsTerminal(StandardStream stream) {
  const int fd = stream == StandardStream::kIn    ? 0
                 : stream == StandardStream::kOut ? 1
                                                  : 2;
  return ::_isatty(fd) != 0;
}

void UseBinaryStandardStreams() {
  // Text mode would turn every LF written into CR LF and stop reading at
  // the first ^Z: the tool's output is the same bytes on every platform.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

struct EchoOff::Saved {
  HANDLE console;
  DWORD mode;
};

EchoOff::EchoOff() : saved_(nullptr) {
  const HANDLE console = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    return;  // no console: nothing echoes
  }
  if (!::SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
    return;
  }
  saved_ = new Saved{console, mode};
}

EchoOff::~EchoOff() {
  if (!saved_) return;
  ::SetConsoleMode(saved_->console, saved_->mode);
  // The Enter the user typed was not echoed either.
  std::fputs("\n", stderr);
  delete saved_;
}

}  // namespace mybook::booktool
