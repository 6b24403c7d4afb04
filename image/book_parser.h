// The book image parser: turns the record region of a book image into the
// record tree. It reads nothing but the bytes it is given and knows nothing
// of files, passwords or CMyBook.
#ifndef MYBOOK_IMAGE_BOOK_PARSER_H_
#define MYBOOK_IMAGE_BOOK_PARSER_H_

#include <cstdint>
#include <vector>

#include "book/records.h"
#include "image/sentence_codec.h"

namespace mybook {

// Parses the `length`-byte image. On success overwrites the header fields of
// `book`, appends the lessons read to book->Lessons and returns true. An
// image whose records run past its end (an empty one included) is refused:
// the result is false and `book` is exactly as it was. No byte outside the
// image is read, and no list is reserved beyond what the image can hold.
// Running out of memory throws std::bad_alloc and leaves `book` as it was.
bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book);

// Where a refused image first runs past its end, for the tools' messages.
struct ParseFault {
  // One list element on the way to the record that holds the field, the
  // outermost first: the list's field name and the element's index. The
  // sentences of a paragraph are a list without a name of its own ("").
  struct Step {
    const char* list;
    std::uint32_t index;
  };
  std::vector<Step> place;  // empty: the book header
  const char* field = "";   // the field that does not fit
  enum Kind {
    kValue,     // the field itself: `needed` bytes
    kCount,     // the 4-byte count of the list `field`
    kElements,  // the `count` elements of the list `field`
  } kind = kValue;
  std::uint32_t count = 0;
  bool exact = false;         // kElements: `needed` is all they take, not a least
  std::uint32_t offset = 0;   // the first byte that does not fit
  std::uint64_t needed = 0;   // the bytes it needs from `offset`
};

// ParseBookImage that also says, when it refuses the image, where: the
// same parse, and `fault` is filled when the result is false.
bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book, ParseFault* fault);

}  // namespace mybook

#endif  // MYBOOK_IMAGE_BOOK_PARSER_H_
