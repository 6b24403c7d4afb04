// The one failure the book work reports: a book that cannot be read, a JSON
// document that does not describe a book, texts that do not fit a book. The
// message names the place and reads as a sentence for the people who make
// books; the caller adds the file's name.
#ifndef MYBOOK_CONTENT_BOOK_ERROR_H_
#define MYBOOK_CONTENT_BOOK_ERROR_H_

#include <stdexcept>
#include <string>

namespace mybook::content {

class BookError : public std::runtime_error {
 public:
  explicit BookError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_BOOK_ERROR_H_
