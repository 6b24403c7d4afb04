// Documents for tests of the book core: one made from a sample book's tree
// and image, and the bytes a save of one would write, kept in memory.
#ifndef MYBOOK_TESTING_SAMPLE_DOCUMENTS_H_
#define MYBOOK_TESTING_SAMPLE_DOCUMENTS_H_

#include <vector>

#include "document/document.h"
#include "testing/sample_books.h"

namespace mybook::test {

// A plain Document holding `book`'s tree and image, as an open of its
// image gives it.
Document DocumentOf(const SampleBook& book);

// The book file a plain save of `doc` writes.
std::vector<unsigned char> SavedBytes(const Document& doc);

}  // namespace mybook::test

#endif  // MYBOOK_TESTING_SAMPLE_DOCUMENTS_H_
