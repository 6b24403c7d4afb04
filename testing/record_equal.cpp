// Record equality over the field lists: a field left out of a list would
// go uncompared, which the field list test rules out.
#include "testing/record_equal.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "image/record_fields.h"

namespace {

template <class T>
bool SameValue(const T& a, const T& b) {
  if constexpr (mybook::kIsTitle<T>) {
    return std::equal(std::begin(a), std::end(a), std::begin(b));
  } else {
    return a == b;  // numbers, and lists element by element
  }
}

template <class Record>
bool SameFields(const Record& a, const Record& b) {
  if constexpr (mybook::kIsPacked<Record>) {
    // Packed records have no padding: equal fields are equal bytes.
    static_assert(mybook::FixedImageSize<Record>() == sizeof(Record));
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
  } else {
    bool same = true;
    mybook::VisitFieldPairs(a, b, [&same](const char*, const auto& x,
                                          const auto& y) {
      same = same && SameValue(x, y);
    });
    return same;
  }
}

}  // namespace

bool operator==(const StringRef& a, const StringRef& b) {
  return SameFields(a, b);
}
bool operator==(const tagSentenceBinary& a, const tagSentenceBinary& b) {
  return SameFields(a, b);
}
bool operator==(const tagDialogInfo& a, const tagDialogInfo& b) {
  return SameFields(a, b);
}
bool operator==(const tagReadingArticleInfo& a,
                const tagReadingArticleInfo& b) {
  return SameFields(a, b);
}
bool operator==(const tagLessonInfo& a, const tagLessonInfo& b) {
  return SameFields(a, b);
}
bool operator==(const tagBookInfo& a, const tagBookInfo& b) {
  return SameFields(a, b);
}
