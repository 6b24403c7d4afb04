// Password sources; the secret goes into no message.
#include "tools/booktool/password.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "crypto/wipe.h"
#include "tools/booktool/terminal.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// The whole buffer, beyond the size too, which a shorter value left.
void Wipe(std::string* bytes) {
  bytes->resize(bytes->capacity());
  mybook::Wipe(bytes->data(), bytes->size());
  bytes->clear();
}

// Appends `n` bytes to `bytes`, wiping the old buffer where it has to grow,
// so that no freed block keeps a part of the secret.
void AppendSecret(std::string* bytes, const char* from, std::size_t n) {
  if (bytes->size() + n > bytes->capacity()) {
    std::string grown;
    grown.reserve(2 * (bytes->size() + n));
    grown = *bytes;
    Wipe(bytes);
    bytes->swap(grown);
  }
  bytes->append(from, n);
}

// The whole file, read without the stream's own buffer (which would keep
// a copy) into a block wiped afterwards.
void ReadSecretFile(const std::string& file, std::string* bytes) {
  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(std::filesystem::u8path(file), std::ios::binary);
  if (!in) throw BookError("cannot read the password file " + file);
  char block[512];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    AppendSecret(bytes, block, static_cast<std::size_t>(in.gcount()));
  }
  mybook::Wipe(block, sizeof block);
  if (in.bad()) throw BookError("cannot read the password file " + file);
}

// One line typed at the terminal, without its line end.
void Prompt(const Console& console, const char* question, std::string* line) {
  // The echo goes off before the question shows, so that nothing typed in
  // answer to it can be echoed or flushed away.
  EchoOff quiet;
  // Room enough that reading a typed password never moves it (and leaves
  // a copy behind).
  line->reserve(1024);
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
    ReadSecretFile(file, &bytes);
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
