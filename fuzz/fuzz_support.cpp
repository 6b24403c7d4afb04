#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/sentence_walk.h"
#include "testing/text.h"

namespace mybook::fuzz {

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size)
    : fd_(memfd_create("book", MFD_CLOEXEC)) {
  Check(fd_ >= 0, "memfd_create");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    Check(n > 0, "write to memfd");
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd_);
  path_.assign(path.begin(), path.end());
}

MemoryFile::~MemoryFile() { ::close(fd_); }

std::u16string StringAt(const CMyBook& book, MyBookULong offset) {
  return test::ReadString(book.GetString(offset));
}

std::uint32_t ReadAllStrings(const CMyBook& book) {
  std::uint32_t sum = 0;
  ForEachSentence(*book.GetBook(), [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) {
      for (const char16_t unit : StringAt(book, ref.Offset)) sum = sum * 31 + unit;
    });
  });
  return sum;
}

const test::ScratchDir& FuzzScratchDir() {
  static const test::ScratchDir dir("fuzz");
  return dir;
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace mybook::fuzz
