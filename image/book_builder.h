// Builds book images from a record tree and a pool of strings, for tests,
// benchmarks, fuzz seeds and tools. Internal; never part of the library's
// interface.
#ifndef MYBOOK_IMAGE_BOOK_BUILDER_H_
#define MYBOOK_IMAGE_BOOK_BUILDER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "book/records.h"

namespace mybook {

// The record region of `book` as its fields stand, followed by `pool`.
std::vector<unsigned char> EncodeBookImage(
    const tagBookInfo& book, const std::vector<unsigned char>& pool);

// Collects pool strings, then turns a tree whose string offsets count from
// the pool's start into a book image.
class BookImageBuilder {
 public:
  // Appends `text` and a NUL code unit (UTF-16LE) to the pool and returns the
  // text's offset from the pool's start.
  std::uint32_t AddString(std::u16string_view text);

  // Appends one byte to the pool; a record region is always of even length,
  // so the string added next lands at an odd image offset.
  void AddPadByte(unsigned char value = 0);

  const std::vector<unsigned char>& pool() const { return pool_; }

  // Adds the length of the record region to every StringRef offset of
  // `book`, so that they count from the image's start, and returns the
  // image: the record region of `book`, then the pool.
  std::vector<unsigned char> Build(tagBookInfo* book) const;

 private:
  std::vector<unsigned char> pool_;
};

// Sets a title from `text`, cut to 100 code units; the units behind it are 0.
void SetTitle(MyBookChar* title, std::u16string_view text);

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BOOK_BUILDER_H_
