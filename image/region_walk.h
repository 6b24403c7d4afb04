// Finds where the record region of a book image ends, and so where its
// string pool begins, by walking the counts alone. The walk accepts exactly
// the images the parser accepts and ends where the parser ends.
#ifndef MYBOOK_IMAGE_REGION_WALK_H_
#define MYBOOK_IMAGE_REGION_WALK_H_

#include <cstdint>

#include "book/records.h"

namespace mybook {

// Stores the length of the record region of the `length`-byte image in
// *end and returns true. Returns false, leaving *end alone, for an image
// whose records run past its end (a null or empty one included). Reads
// nothing outside the image and allocates nothing.
bool FindRecordRegionEnd(const unsigned char* image, std::uint32_t length,
                         std::uint32_t* end);

// Whether the `length`-byte image holds the record region that `book`
// encodes to, list for list: the whole region lies inside the image and
// every count in it, where the tree's lists put it, equals the tree's. If
// so, stores that region's length, RecordRegionSize(book), in *end: the
// walk above takes the same path and ends there too. Otherwise *end is
// left alone. Each count's place follows from the tree, not from the count
// before it, so in a large image the reads overlap instead of waiting on
// one another. Reads nothing outside the image.
bool ImageHasListsOf(const tagBookInfo& book, const unsigned char* image,
                     std::uint32_t length, std::uint32_t* end);

}  // namespace mybook

#endif  // MYBOOK_IMAGE_REGION_WALK_H_
