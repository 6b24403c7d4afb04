// Compiles an imported tree and its texts into a plain book image.
//
// Offsets from an exported book are kept wherever the built image shows the
// same text there, so that export and build of a builder-made book give the
// same tree: the strings that name an offset in the pool go in ascending
// order of offset, each at its offset (zero bytes fill a gap of up to
// kMaxPoolGap); a reference into the record region keeps its offset when the
// region holds its text, unless keeping it takes more than a few rounds (a
// chain of references each into the record of the one before). Every other reference, and every one without an
// offset, gets a pool string behind these, one per distinct text. Every
// offset of the result lies inside the image with its NUL.
//
// The texts are laid into the pool as the importer hands them over, so that
// an exported book's texts are held once, where they end up. Only when the
// offsets come out of order (a hand-edited document) is the pool laid out
// again from the start in ascending order.
#ifndef MYBOOK_CONTENT_POOL_LAYOUT_H_
#define MYBOOK_CONTENT_POOL_LAYOUT_H_

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "book/records.h"

namespace mybook::content {

constexpr std::uint32_t kMaxPoolGap = 64 * 1024;

// The texts of a book's references, in the order the importer meets them.
class PoolStrings {
 public:
  // Takes the text of the next reference, and the offset it asks for when
  // `has_offset`; returns the handle the reference keeps in its Offset until
  // LayOutBook sets it.
  std::uint32_t Add(std::u16string_view text, bool has_offset,
                    std::uint32_t offset);

 private:
  friend class PoolLayout;

  struct Entry {
    std::uint32_t offset;
    std::uint32_t at;     // in loose_, when not in_pool
    std::uint32_t units;  // without the NUL
    bool has_offset;
    bool in_pool;  // the text stands at `offset` in pool_
  };

  static void AppendUnits(std::u16string_view text, std::vector<unsigned char>* out);

  // A gap of zero bytes between two strings of pool_, as image offsets.
  struct Gap {
    std::uint32_t begin;
    std::uint32_t end;
  };

  // A deque: a large book's million references grow it without the moment a
  // vector has, when its old and its new storage are both held.
  std::deque<Entry> entries_;
  // The strings at their offsets, from image offset base_ on (UTF-16LE, each
  // with its NUL), as long as the offsets come in ascending order.
  std::vector<unsigned char> pool_;
  std::uint32_t base_ = 0;
  std::vector<Gap> gaps_;
  // Offsets asked for below base_: they must lie in the record region.
  std::vector<std::uint32_t> below_;
  // Whether pool_ is still what ascending placement gives.
  bool ascending_ = true;
  // Every other text, UTF-16LE without its NUL.
  std::vector<unsigned char> loose_;
};

// Sets every StringRef offset of `tree` (whose Offsets hold the handles of
// `strings`) and returns the image, in time linear in the book: at most four
// encodings of the image. `rounds`, when given, receives how many it took.
// Throws BookError when the image would be too large for a book file.
std::vector<unsigned char> LayOutBook(tagBookInfo* tree, PoolStrings* strings,
                                      std::size_t* rounds = nullptr);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_POOL_LAYOUT_H_
