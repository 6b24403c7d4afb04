// A scratch directory, made fresh under the system's temporary directory
// ($TMPDIR, else /tmp) and removed with everything in it when the object
// goes. Tests, fuzz targets and benchmarks all write their files in one.
#ifndef MYBOOK_TESTING_SCRATCH_DIR_H_
#define MYBOOK_TESTING_SCRATCH_DIR_H_

#include <set>
#include <string>
#include <vector>

namespace mybook::test {

class ScratchDir {
 public:
  // The directory is named mybook-<purpose>-XXXXXX, made in `parent` when
  // one is given. Throws std::runtime_error when it cannot be made.
  explicit ScratchDir(const std::string& purpose = "test",
                      const std::string& parent = "");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory; `name` may hold slashes.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The same as a UTF-16 path for the library's calls.
  std::u16string Path16(const std::string& name) const;
  // The names directly inside the directory.
  std::set<std::string> Entries() const;
  // The bytes of the file `name`; empty when it is missing.
  std::vector<unsigned char> Read(const std::string& name) const;
  // Removes `name`, with everything below it.
  void Remove(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace mybook::test

#endif  // MYBOOK_TESTING_SCRATCH_DIR_H_
