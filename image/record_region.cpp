// The length of a generated record region.
#include "image/record_region.h"

#include <type_traits>

#include "image/field_codec.h"

namespace mybook {

namespace {

// Adds up a record tree's encoded length without writing a byte; lists and records recurse into
// each other, hence this declaration ahead of both, down to types of fixed size.
template <class T>
std::uint64_t EncodedSize(const T& value);

template <class T>
std::uint64_t EncodedSize(const std::vector<T>& list) {
  if constexpr (HasFixedSize<T>()) {
    // Widened before multiplying, so a 32-bit size_t cannot wrap; three sentences take 3 * 66 =
    // 198 bytes after the count.
    return kCountSize + static_cast<std::uint64_t>(list.size()) * ImageSize<T>();
  } else {
    std::uint64_t size = kCountSize;
    for (const T& element : list) size += EncodedSize(element);
    return size;
  }
}

// A record's fixed part, then what its lists hold.
template <class T>
std::uint64_t EncodedSize(const T& value) {
  if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
    std::uint64_t size = FixedImageSize<T>();
    VisitFields(value, [&size](const char*, const auto& field) {
      using F = FieldType<decltype(field)>;
      // The fixed part already includes the list's count, so it is taken off here; an empty list
      // adds 0.
      if constexpr (IsList<F>::value) size += EncodedSize(field) - kCountSize;
    });
    return size;
  } else {
    return ImageSize<T>();
  }
}

}  // namespace

std::uint64_t RecordRegionSize(const tagBookInfo& book) {
  return EncodedSize(book);
}

}  // namespace mybook
