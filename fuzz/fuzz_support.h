// What the fuzz targets share: fuzz input as a file the library can open,
// the reading of a loaded book's strings, and the password of encrypted
// inputs.
#ifndef MYBOOK_FUZZ_FUZZ_SUPPORT_H_
#define MYBOOK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "book/MyBook.h"
#include "testing/scratch_dir.h"

namespace mybook::fuzz {

// A file of this process holding the given bytes, by a path that the file
// access opens like any other: an anonymous in-memory file under
// /proc/self/fd on Linux (memory_file_linux.cpp), a temporary file on
// Windows (memory_file_win32.cpp), removed with the object.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const MyBookChar* path() const { return path_.c_str(); }

 private:
  std::basic_string<MyBookChar> path_;
  void* native_;  // the platform's handle of the file
};

// The one scratch directory of this process, made on first use and removed,
// with its files, at exit.
const test::ScratchDir& FuzzScratchDir();

// The password of every encrypted fuzz input and seed.
inline constexpr unsigned char kPassword[] = "fuzz password";

// The string that `offset` resolves to in `book`, read bytewise up to its
// NUL.
std::u16string StringAt(const CMyBook& book, MyBookULong offset);

// Reads every string of every sentence through GetString up to its NUL, and
// returns a checksum of the units so that the reads cannot be left out.
std::uint32_t ReadAllStrings(const CMyBook& book);

// Aborts with a message when `condition` is false.
void Check(bool condition, const char* what);

}  // namespace mybook::fuzz

#endif  // MYBOOK_FUZZ_FUZZ_SUPPORT_H_
