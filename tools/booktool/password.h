// Where the password of an encrypted book comes from. It is a secret: it is
// never taken from the command line (others can read a process's arguments)
// and never printed.
#ifndef MYBOOK_TOOLS_BOOKTOOL_PASSWORD_H_
#define MYBOOK_TOOLS_BOOKTOOL_PASSWORD_H_

#include <string>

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

// Stores into `password` the contents of `file` without one trailing line
// end when `file` is not empty, else the value of MYBOOK_PASSWORD. Throws
// UsageError when neither is there or the password holds a NUL byte,
// BookError when the file cannot be read. No message holds the password.
void ReadPassword(const std::string& file, Password* password);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_PASSWORD_H_
