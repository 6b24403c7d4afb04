// Password sources; the secret goes into no message, and every buffer that
// held it is wiped before it is freed.
#include "tools/booktool/password.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "crypto/wipe.h"
#include "tools/booktool/terminal.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool {

namespace {

// The whole buffer, beyond the size too, which a shorter value left.
void Wipe(std::string* bytes) {
  bytes->resize(bytes->capacity());
  mybook::Wipe(bytes->data(), bytes->size());
  bytes->clear();
}

// One line typed at the terminal, without its line end.
void Prompt(const Console& console, const char* question, std::string* line) {
  // The echo goes off before the question shows, so that nothing typed in
  // answer to it can be echoed or flushed away.
  EchoOff quiet;
  // Room enough that reading a typed password never moves it (and leaves
  // a copy behind).
  line->reserve(kPasswordInput.bytes);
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
                  PasswordUse use, Password* password, bool allow_empty) {
  std::string& bytes = password->bytes();
  if (!file.empty()) {
    std::vector<unsigned char> read =
        ReadWholeFile(file, console, kPasswordInput, "the password file " + ShownName(file));
    // From a pointer and a length: an assign from iterators would go
    // through a temporary copy, freed unwiped.
    bytes.reserve(read.size());
    bytes.assign(reinterpret_cast<const char*>(read.data()), read.size());
    mybook::Wipe(read.data(), read.size());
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
  if (use == PasswordUse::kEncrypt && bytes.empty() && !allow_empty) {
    throw UsageError(
        "the password is empty, which keeps the book from no one: give one, "
        "or --allow-empty-password to encrypt with it anyway");
  }
}

}  // namespace mybook::booktool
