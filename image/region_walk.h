// Finds where the record region of a book image ends, and so where its
// string pool begins, by walking the counts alone. The walk accepts exactly
// the images the parser accepts and ends where the parser ends.
#ifndef MYBOOK_IMAGE_REGION_WALK_H_
#define MYBOOK_IMAGE_REGION_WALK_H_

#include <cstdint>

namespace mybook {

// Stores the length of the record region of the `length`-byte image in
// *end and returns true. Returns false, leaving *end alone, for an image
// whose records run past its end (a null or empty one included). Reads
// nothing outside the image and allocates nothing.
bool FindRecordRegionEnd(const unsigned char* image, std::uint32_t length,
                         std::uint32_t* end);

}  // namespace mybook

#endif  // MYBOOK_IMAGE_REGION_WALK_H_
