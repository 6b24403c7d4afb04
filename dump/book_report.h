// The text report of a book: its header block, then every lesson with its
// fields and its four sections, formatted as UTF-16LE with CR LF line ends.
// Numbers come from the tree; sentence strings are looked up in the image.
#ifndef MYBOOK_DUMP_BOOK_REPORT_H_
#define MYBOOK_DUMP_BOOK_REPORT_H_

#include <cstdint>

#include "book/records.h"
#include "dump/utf16_text.h"

namespace mybook {

// Appends the report of `book` to `out`. Each sentence string is the one
// that starts `Offset` bytes into the `image_len`-byte `image`; an offset
// outside the image, or a null image, gives an empty string, and no byte
// outside the image is read.
void FormatBookReport(const tagBookInfo& book, const unsigned char* image,
                      std::uint32_t image_len, Utf16Text* out);

}  // namespace mybook

#endif  // MYBOOK_DUMP_BOOK_REPORT_H_
