// Wiping the text a tree holds: its titles (the book's name, the lessons'
// English and Chinese titles, the articles' titles), copied out of a
// possibly decrypted image, before the memory that holds them is released.
// The field lists say which fields are titles.
#ifndef MYBOOK_IMAGE_TREE_WIPE_H_
#define MYBOOK_IMAGE_TREE_WIPE_H_

#include <tuple>
#include <vector>

#include "book/records.h"
#include "crypto/wipe.h"
#include "image/record_fields.h"

namespace mybook {

// Whether a field or element of type T holds a title, itself or below it.
template <class T>
constexpr bool HoldsTitles() {
  if constexpr (kIsTitle<T>) {
    return true;
  } else if constexpr (IsList<T>::value) {
    return HoldsTitles<typename IsList<T>::Element>();
  } else if constexpr (IsRecord<T>::value) {
    return std::apply(
        [](const auto&... field) {
          return (false || ... || HoldsTitles<typename std::decay_t<decltype(field)>::Type>());
        },
        FieldList<T>::kFields);
  } else {
    return false;
  }
}

// Sets every title in `value` (a record, or a list of records or lists) to
// 0 units. Lists of records without titles (the sentences) are not walked.
template <class T>
void WipeTitles(T& value) {
  if constexpr (kIsTitle<T>) {
    Wipe(value, sizeof value);
  } else if constexpr (IsList<T>::value) {
    if constexpr (HoldsTitles<T>()) {
      for (auto& element : value) WipeTitles(element);
    }
  } else if constexpr (IsRecord<T>::value && HoldsTitles<T>()) {
    VisitFields(value, [](const char*, auto& field) { WipeTitles(field); });
  }
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_TREE_WIPE_H_
