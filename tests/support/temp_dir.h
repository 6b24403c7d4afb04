// A scratch directory for one test, removed with everything in it.
#ifndef MYBOOK_TESTS_SUPPORT_TEMP_DIR_H_
#define MYBOOK_TESTS_SUPPORT_TEMP_DIR_H_

#include <set>
#include <string>

namespace mybook::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names directly inside the directory.
  std::set<std::string> Entries() const;

 private:
  std::string path_;
};

}  // namespace mybook::testing

#endif  // MYBOOK_TESTS_SUPPORT_TEMP_DIR_H_
