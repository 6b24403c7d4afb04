// The terminal through the C runtime's _isatty and the console's modes;
// stdout through _write.
#include "tools/booktool/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>

#include <utf8.h>

namespace mybook::booktool {

bool IsTerminal(StandardStream stream) {
  const int fd = stream == StandardStream::kIn    ? 0
                 : stream == StandardStream::kOut ? 1
                                                  : 2;
  return ::_isatty(fd) != 0;
}

long WriteStandardOutput(const char* data, std::size_t n) {
  const unsigned int chunk = n > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(n);
  return ::_write(1, data, chunk);
}

int CloseStandardOutput() { return ::_close(1) == 0 ? 0 : errno; }

void UseBinaryStandardStreams() {
  // Text mode would turn every LF written into CR LF and stop reading at
  // the first ^Z: the tool's output is the same bytes on every platform.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

ConsoleRead ReadConsoleLine(std::string* line) {
  const HANDLE console = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    return ConsoleRead::kNotConsole;
  }
  // Read as UTF-16, so that a password beyond the console's code page
  // arrives whole, as it would on any other platform.
  std::u16string units;
  wchar_t buffer[256];
  for (;;) {
    DWORD n = 0;
    if (!::ReadConsoleW(console, buffer, 256, &n, nullptr) || n == 0) break;
    units.append(buffer, buffer + n);
    if (units.find(u'\n') != std::u16string::npos) break;
  }
  ::SecureZeroMemory(buffer, sizeof(buffer));
  const bool typed = !units.empty();
  const std::size_t end = units.find_first_of(u"\r\n");
  line->clear();
  try {
    utf8::utf16to8(units.begin(),
                   end == std::u16string::npos ? units.end() : units.begin() + end,
                   std::back_inserter(*line));
  } catch (const utf8::exception&) {
    line->clear();  // an unpaired surrogate: no password
  }
  ::SecureZeroMemory(&units[0], units.size() * sizeof(char16_t));
  return typed ? ConsoleRead::kLine : ConsoleRead::kEnd;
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
