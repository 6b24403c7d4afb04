// A book as one self-contained HTML page for people who read and review it:
// the header, a table of contents, and every lesson with its four sections,
// each sentence a table row with its English and Chinese side by side.
//
// The page needs nothing but itself: inline CSS, no script, no external
// resource, and a Content-Security-Policy that forbids scripts. All text of
// the book is escaped, so markup in a string shows as text; characters that
// cannot be seen for what they are (unpaired surrogates, control
// characters) show as \uXXXX escapes, and a string whose offset lies
// outside the image is marked as such.
#ifndef MYBOOK_CONTENT_HTML_PAGE_H_
#define MYBOOK_CONTENT_HTML_PAGE_H_

#include <cstdint>

#include "book/records.h"
#include "image/byte_sink.h"

namespace mybook::content {

// Writes the page of `book`, parsed from the `length`-byte `image`, into
// `out` as it goes: the memory used beyond the book is a small fixed buffer.
void WriteHtmlPage(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, ByteSink* out);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_HTML_PAGE_H_
