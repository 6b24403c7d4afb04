// The region walk: the parser's pass with the same bounded reads and count
// limits, skipping every field instead of decoding it. It walks the field
// lists' types alone and builds no record. Beside it, the comparison of an
// image's counts with a tree's, which walks the tree instead.
#include "image/region_walk.h"

#include <tuple>
#include <type_traits>

#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/image_reader.h"
#include "image/record_fields.h"

namespace mybook {

namespace {

template <class T>
bool Skip(ImageReader& r);

template <class Record>
bool SkipFields(ImageReader& r) {
  return std::apply(
      [&r](const auto&... field) {
        return (true && ... &&
                Skip<typename std::decay_t<decltype(field)>::Type>(r));
      },
      FieldList<Record>::kFields);
}

// A list counts its elements; one of fixed-size elements is skipped whole.
template <class T>
bool Skip(ImageReader& r) {
  if constexpr (IsList<T>::value) {
    using Element = typename IsList<T>::Element;
    std::uint32_t count;
    if (!r.ReadCount(ImageSize<Element>(), &count)) return false;
    if constexpr (HasFixedSize<Element>()) {
      return r.Take(static_cast<std::uint64_t>(count) * ImageSize<Element>()) !=
             nullptr;
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        if (!Skip<Element>(r)) return false;
      }
      return true;
    }
  } else if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
    return SkipFields<T>(r);
  } else {
    return r.Take(ImageSize<T>()) != nullptr;
  }
}

// Compares the counts of the region that the tree encodes to with the
// image's at the same places, as long as they lie inside the image.
class ListComparison {
 public:
  ListComparison(const unsigned char* image, std::uint32_t length)
      : image_(image), length_(length) {}

  // Whether every count was the same and the region ends inside the image.
  bool same() const { return same_ && at_ <= length_; }
  // Where the region ends; REQUIRES: same().
  std::uint32_t end() const { return static_cast<std::uint32_t>(at_); }

  template <class T>
  void Compare(const T& value) {
    if (!same_) return;
    if constexpr (IsList<T>::value) {
      using Element = typename IsList<T>::Element;
      if (at_ + kCountSize > length_ ||
          LoadLE32(image_ + at_) != value.size()) {
        same_ = false;
        return;
      }
      at_ += kCountSize;
      if constexpr (HasFixedSize<Element>()) {
        at_ += static_cast<std::uint64_t>(value.size()) * ImageSize<Element>();
      } else {
        for (const Element& element : value) Compare(element);
      }
    } else if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
      VisitFields(value, [this](const char*, const auto& field) { this->Compare(field); });
    } else {
      at_ += ImageSize<T>();
    }
  }

 private:
  const unsigned char* image_;
  std::uint64_t length_;
  std::uint64_t at_ = 0;
  bool same_ = true;
};

}  // namespace

bool ImageHasListsOf(const tagBookInfo& book, const unsigned char* image,
                     std::uint32_t length, std::uint32_t* end) {
  if (!image) return false;
  ListComparison comparison(image, length);
  comparison.Compare(book);
  if (!comparison.same()) return false;
  *end = comparison.end();
  return true;
}

bool FindRecordRegionEnd(const unsigned char* image, std::uint32_t length,
                         std::uint32_t* end) {
  ImageReader r(image, length);
  if (!SkipFields<tagBookInfo>(r)) return false;
  *end = r.position();
  return true;
}

}  // namespace mybook
