// The book image parser: turns the record region of a book image into the
// record tree. It reads nothing but the bytes it is given and knows nothing
// of files, passwords or CMyBook.
#ifndef MYBOOK_IMAGE_BOOK_PARSER_H_
#define MYBOOK_IMAGE_BOOK_PARSER_H_

#include <cstdint>

#include "book/MyBook.h"

namespace mybook {

// Decodes the 66-byte sentence record at `record` into `sentence` and
// returns the bytes consumed (always 66).
std::uint32_t DecodeSentence(const unsigned char* record,
                             tagSentenceBinary* sentence);

// Parses the `length`-byte image. On success overwrites the header fields of
// `book`, appends the lessons read to book->Lessons and returns true. An
// image whose records run past its end (an empty one included) is refused:
// the result is false and `book` is exactly as it was. No byte outside the
// image is read, and no list is reserved beyond what the image can hold.
// Running out of memory throws std::bad_alloc and leaves `book` as it was.
bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book);

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BOOK_PARSER_H_
