// A book's JSON as a whole tree, built record by record from the field
// lists: the reference that the tests hold the streamed export against.
#ifndef MYBOOK_TESTING_JSON_TREE_H_
#define MYBOOK_TESTING_JSON_TREE_H_

#include <cstdint>

#include "book/records.h"
#include "content/text_codec.h"

namespace mybook::test {

// The tree of the `length`-byte `image` it was parsed from, with the text
// of each reference read from the image.
content::Json JsonTree(const tagBookInfo& book, const unsigned char* image,
                       std::uint32_t length);

}  // namespace mybook::test

#endif  // MYBOOK_TESTING_JSON_TREE_H_
