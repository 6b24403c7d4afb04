// Password sources; the secret goes into no message.
#include "tools/booktool/password.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/booktool/terminal.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

void Wipe(std::string* bytes) {
  // Volatile stores, so that the compiler keeps them for a dying string.
  volatile char* p = bytes->data();
  for (std::size_t i = 0; i < bytes->size(); ++i) p[i] = 0;
}

// One line typed at the terminal, without its line end.
void Prompt(const Console& console, const char* question, std::string* line) {
  // The echo goes off before the question shows, so that nothing typed in
  // answer to it can be echoed or flushed away.
  EchoOff quiet;
  *console.err << question << std::flush;
  const ConsoleRead read = console.in == &std::cin ? ReadConsoleLine(line)
                                                   : ConsoleRead::kNotConsole;
  if (read == ConsoleRead::kEnd) throw UsageError("no password was typed");
  if (read == ConsoleRead::kLine) return;
  std::getline(*console.in, *line);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (console.in->fail()) {
    console.in->clear();
    throw UsageError("no password was typed");
  }
}

}  // namespace

Password::~Password() { Wipe(&bytes_); }

void ReadPassword(const std::string& file, const Console& console,
                  PasswordUse use, Password* password) {
  std::string& bytes = password->bytes();
  if (!file.empty()) {
    std::ifstream in(std::filesystem::u8path(file), std::ios::binary);
    if (!in) throw BookError("cannot read the password file " + file);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) throw BookError("cannot read the password file " + file);
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  } else if (const char* value = std::getenv(kPasswordVariable)) {
    bytes = value;
  } else if (console.in_terminal) {
    Prompt(console, "Password: ", &bytes);
    if (use == PasswordUse::kEncrypt) {
      std::string again;
      Prompt(console, "Password again: ", &again);
      const bool same = again == bytes;
      Wipe(&again);
      if (!same) throw UsageError("the two passwords differ");
    }
  } else {
    throw UsageError(std::string("an encrypted book needs a password: give "
                                 "--password-file FILE, set ") +
                     kPasswordVariable + " or run on a terminal");
  }
  if (bytes.find('\0') != std::string::npos) {
    throw UsageError("the password holds a NUL byte");
  }
}

}  // namespace mybook::booktool
