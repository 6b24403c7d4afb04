// The length of a generated record region.
#include "image/record_region.h"

#include <type_traits>

#include "image/field_codec.h"

namespace mybook {

std::uint64_t RecordRegionSize(const tagBookInfo& book) {
  return EncodedSize(book);
}

}  // namespace mybook
