// The `view` text: a book as its makers read it, header first, then each
// lesson with its titles and its four sections, every sentence with its
// numbers and texts. Text that is not valid UTF-16 shows as \uD800 escapes.
#ifndef MYBOOK_CONTENT_BOOK_VIEW_H_
#define MYBOOK_CONTENT_BOOK_VIEW_H_

#include <cstdint>
#include <ostream>

#include "book/records.h"
#include "content/text_codec.h"

namespace mybook::content {

struct ViewOptions {
  std::size_t lesson = 0;  // 1-based; 0 for every lesson
  bool all = false;        // also the ASR grammar, intervals and reserves
  Controls controls = Controls::kAsIs;
};

// `book` was parsed from the `length`-byte `image`. REQUIRES: options.lesson
// is 0 or at most the number of lessons.
void PrintBookView(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, const ViewOptions& options,
                   std::ostream& out);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_BOOK_VIEW_H_
