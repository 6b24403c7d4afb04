// The terminal through isatty(3) and termios; stdout through write(2).
#include "tools/booktool/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace mybook::booktool {

// Answers for the terminal with direct calls on the process's standard descriptors. The one state
// kept is in EchoOff, whose constructor saves the settings of stdin before turning the echo off
// and whose destructor puts them back, so the object must live as long as the password is being
// typed.
bool IsTerminal(StandardStream stream) {
  const int fd = stream == StandardStream::kIn    ? STDIN_FILENO
                 : stream == StandardStream::kOut ? STDOUT_FILENO
                                                  : STDERR_FILENO;
  return ::isatty(fd) == 1;
}

long WriteStandardOutput(const char* data, std::size_t n) {
  for (;;) {
    const ssize_t written = ::write(STDOUT_FILENO, data, n);
    // A signal that arrives before any byte is written is no failure: the same write is tried
    // again.
    if (written < 0 && errno == EINTR) continue;
    return static_cast<long>(written);
  }
}

int CloseStandardOutput() { return ::close(STDOUT_FILENO) == 0 ? 0 : errno; }

void UseBinaryStandardStreams() {}  // POSIX streams are bytes already

ConsoleRead ReadConsoleLine(std::string*) { return ConsoleRead::kNotConsole; }

struct EchoOff::Saved {
  termios settings;
};

EchoOff::EchoOff() : saved_(new Saved) {
  if (::tcgetattr(STDIN_FILENO, &saved_->settings) != 0) {
    // A null saved_ tells the destructor that no setting was changed.
    delete saved_;
    saved_ = nullptr;
    return;
  }
  termios quiet = saved_->settings;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // With ECHO off, ECHONL still echoes the Enter, so what is printed next starts on a new line.
  quiet.c_lflag |= ECHONL;
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
    delete saved_;
    saved_ = nullptr;
  }
}

EchoOff::~EchoOff() {
  if (!saved_) return;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_->settings);
  delete saved_;
}

}  // namespace mybook::booktool
