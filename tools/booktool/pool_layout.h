// Compiles an imported tree and its texts into a plain book image, putting
// the strings into the pool through BookImageBuilder.
//
// Offsets from an exported book are kept wherever the built image shows the
// same text there, so that export and build of a builder-made book give the
// same tree: the strings that name an offset in the pool go in ascending
// order of offset, each at its offset (zero bytes fill a gap of up to
// kMaxPoolGap); a reference into the record region keeps its offset when the
// region holds its text. Every other reference, and every one without an
// offset, gets a pool string behind these, one per distinct text. Every
// offset of the result lies inside the image with its NUL.
#ifndef MYBOOK_TOOLS_BOOKTOOL_POOL_LAYOUT_H_
#define MYBOOK_TOOLS_BOOKTOOL_POOL_LAYOUT_H_

#include <cstdint>
#include <vector>

#include "tools/booktool/book_json.h"

namespace mybook::booktool {

constexpr std::uint32_t kMaxPoolGap = 64 * 1024;

// Sets every StringRef offset of book->tree and returns the image. Throws
// BookError when the image would be too large for a book file.
std::vector<unsigned char> LayOutBook(ImportedBook* book);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_POOL_LAYOUT_H_
