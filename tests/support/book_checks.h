// Checks shared by the fault tests: what a CMyBook holds, whether a sample
// book's strings still read through it, and the descriptors the process has
// open, to see that no file is left open.
#ifndef MYBOOK_TESTS_SUPPORT_BOOK_CHECKS_H_
#define MYBOOK_TESTS_SUPPORT_BOOK_CHECKS_H_

#include <vector>

#include "book/MyBook.h"
#include "testing/sample_books.h"

namespace mybook::test {

// The held image as GetBaseAddrForFriend reports it; empty without one.
std::vector<unsigned char> HeldImage(CMyBook& book);

// Expects every string of `sample` to read the same through `book`.
void ExpectSampleStrings(const CMyBook& book, const SampleBook& sample);

// The number of file descriptors (on Windows, handles) the process has open.
int OpenDescriptors();

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_BOOK_CHECKS_H_
