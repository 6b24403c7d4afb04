// The layout of a book file: the held record region's end and the
// generated one's length.
#include "image/book_writer.h"

#include "image/image_layout.h"
#include "image/record_region.h"
#include "image/region_walk.h"

namespace mybook {

bool LayOutBookFile(const tagBookInfo& book, const unsigned char* image,
                    std::uint32_t image_len, BookFileLayout* layout) {
  if (!image) image_len = 0;
  layout->held_end = image_len;
  if (ImageHasListsOf(book, image, image_len, &layout->held_end)) {
    layout->region = layout->held_end;  // the tree as it was loaded
  } else {
    layout->region = RecordRegionSize(book);
    FindRecordRegionEnd(image, image_len, &layout->held_end);
  }
  return image_len + layout->shift() <= kMaxBookFileSize;
}

}  // namespace mybook
