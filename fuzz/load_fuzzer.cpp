// Fuzz target: any bytes as a plain book file through Load. A refused file
// must leave the object empty; an accepted one must give a tree whose every
// string can be read, and must unload and load again to the same tree.
#include <cstddef>
#include <cstdint>

#include "book/MyBook.h"
#include "fuzz/fuzz_support.h"
#include "testing/record_equal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mybook::fuzz;
  MemoryFile file(data, size);
  CMyBook book;
  if (!book.Load(file.path(), 0, nullptr)) {
    Check(book.GetBook()->Lessons.empty(), "a refused load left lessons");
    return 0;
  }
  MyBookULong len = 0;
  book.GetBaseAddrForFriend(&len);
  Check(len == size, "image length is the file size");
  ReadAllStrings(book);

  const tagBookInfo first = *book.GetBook();
  book.Unload();
  Check(book.Load(file.path(), 0, nullptr) == 1, "second load");
  Check(*book.GetBook() == first, "same tree on the second load");
  return 0;
}
