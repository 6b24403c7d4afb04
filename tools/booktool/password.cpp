// Password sources; the secret goes into no message.
#include "tools/booktool/password.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

Password::~Password() {
  // Volatile stores, so that the compiler keeps them for a dying string.
  volatile char* p = bytes_.data();
  for (std::size_t i = 0; i < bytes_.size(); ++i) p[i] = 0;
}

void ReadPassword(const std::string& file, Password* password) {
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
  } else {
    throw UsageError(std::string("an encrypted book needs a password: give "
                                 "--password-file FILE or set ") +
                     kPasswordVariable);
  }
  if (bytes.find('\0') != std::string::npos) {
    throw UsageError("the password holds a NUL byte");
  }
}

}  // namespace mybook::booktool
