// The message for a book image the parser refuses: the place in the tree,
// what does not fit and where, in words for the people who make books:
// "lesson 3, dialog 2: 40 sentences need 2640 bytes from byte 0x1234, but
// the file ends 1200 bytes later".
#ifndef MYBOOK_CONTENT_PARSE_FAULT_TEXT_H_
#define MYBOOK_CONTENT_PARSE_FAULT_TEXT_H_

#include <cstdint>
#include <string>

#include "image/book_parser.h"

namespace mybook::content {

// `fault` of an image of `length` bytes.
std::string DescribeParseFault(const ParseFault& fault, std::uint32_t length);

// The fault's place as a path of the JSON export:
// Lessons[0].Dialogs[1].Sentences ("" for the book header itself).
std::string DescribeFaultPlace(const ParseFault& fault);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_PARSE_FAULT_TEXT_H_
