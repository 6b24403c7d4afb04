// A directory of this process for the files that fuzz targets write, made
// under $TMPDIR (or /tmp) on first use and removed, with its files, at exit.
#ifndef MYBOOK_FUZZ_SCRATCH_DIR_H_
#define MYBOOK_FUZZ_SCRATCH_DIR_H_

#include <string>
#include <vector>

#include "book/MyBook.h"

namespace mybook::fuzz {

// A path in the library's code units (char16_t, or wchar_t on Windows).
using LibraryPath = std::basic_string<MyBookChar>;

class ScratchDir {
 public:
  // The one directory of this process.
  static ScratchDir& Get();

  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The UTF-16 path of `name` inside the directory; `name` may hold slashes.
  LibraryPath Path(const std::string& name) const;

  // The bytes of the file `name` inside the directory; empty when it is
  // missing.
  std::vector<unsigned char> Read(const std::string& name) const;

  // Removes `name` inside the directory, with everything below it.
  void Remove(const std::string& name) const;

 private:
  ScratchDir();
  ~ScratchDir();

  std::string path_;
};

}  // namespace mybook::fuzz

#endif  // MYBOOK_FUZZ_SCRATCH_DIR_H_
