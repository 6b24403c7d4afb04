// The message for a book image the parser refuses: the place in the tree,
// what does not fit and where, in words for the people who make books:
// "lesson 3, dialog 2: 40000000 sentences need 2640000000 bytes from byte
// 0x1234, but the file ends 1200 bytes later", or where a cut file ends.
#ifndef MYBOOK_CONTENT_PARSE_FAULT_TEXT_H_
#define MYBOOK_CONTENT_PARSE_FAULT_TEXT_H_

#include <cstdint>
#include <string>

#include "image/book_parser.h"

namespace mybook::content {

// Whether the image looks cut short: what does not fit would fit in a file
// of the largest size a book may have, so the book most likely went on.
// Otherwise the counts themselves are wrong (damage, or an encrypted file).
bool IsCutShort(const ParseFault& fault);

// `fault` of an image of `length` bytes. A cut image is told where it ends:
// "the file ends at byte 800 inside lesson 1, dialog 1's sentences".
std::string DescribeParseFault(const ParseFault& fault, std::uint32_t length);

// The fault's place as a path of the JSON export:
// Lessons[0].Dialogs[1].Sentences, or the field alone (BookId) in the
// book header.
std::string ParseFaultPath(const ParseFault& fault);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_PARSE_FAULT_TEXT_H_
