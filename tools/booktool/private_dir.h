// A directory of the tool's own for a file it must hand the library by name
// (a book read from stdin or a pipe): made fresh under the system's temporary
// directory, readable by its owner alone, removed with its files on exit.
#ifndef MYBOOK_TOOLS_BOOKTOOL_PRIVATE_DIR_H_
#define MYBOOK_TOOLS_BOOKTOOL_PRIVATE_DIR_H_

#include <string>

namespace mybook::booktool {

class PrivateDir {
 public:
  // Throws BookError, with the system's reason, when it cannot be made.
  PrivateDir();
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  // `name` inside the directory, as a UTF-8 path.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_PRIVATE_DIR_H_
