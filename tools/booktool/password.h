// Where the password of an encrypted book comes from. It is a secret: it is
// never taken from the command line (others can read a process's arguments)
// and never printed.
#ifndef MYBOOK_TOOLS_BOOKTOOL_PASSWORD_H_
#define MYBOOK_TOOLS_BOOKTOOL_PASSWORD_H_

#include <string>

#include "tools/booktool/console.h"

namespace mybook::booktool {

constexpr const char* kPasswordVariable = "MYBOOK_PASSWORD";

// A password that overwrites its bytes when it goes away.
class Password {
 public:
  Password() = default;
  ~Password();
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;

  // Filled in place, so that no copy is left behind.
  std::string& bytes() { return bytes_; }

  // NUL-terminated, as CMyBook::Load takes it.
  const unsigned char* c_str() const {
    return reinterpret_cast<const unsigned char*>(bytes_.c_str());
  }

 private:
  std::string bytes_;
};

// A password that opens a book, or one a new book is encrypted with, which
// a prompt asks for twice.
enum class PasswordUse { kOpen, kEncrypt };

// Stores into `password` the contents of `file` without one trailing line
// end when `file` is not empty, else the value of MYBOOK_PASSWORD, else,
// when stdin is a terminal, what is typed at a prompt on stderr with the
// echo off. Throws UsageError when none is there, the two typed passwords
// differ, the password holds a NUL byte or, to encrypt with, is empty
// without `allow_empty`; BookError when the file cannot be read or holds
// more than 4 KiB. No message holds the password.
void ReadPassword(const std::string& file, const Console& console,
                  PasswordUse use, Password* password, bool allow_empty = false);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_PASSWORD_H_
