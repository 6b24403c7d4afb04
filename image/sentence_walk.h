// Visits every sentence of a record tree in image order (key sentences,
// dialog sentences, free dialog, then reading sentences, lesson by lesson)
// and the string references of a sentence, as the field lists give them.
#ifndef MYBOOK_IMAGE_SENTENCE_WALK_H_
#define MYBOOK_IMAGE_SENTENCE_WALK_H_

#include <type_traits>

#include "book/records.h"
#include "image/record_fields.h"

namespace mybook {

// `Value` is a (const) record, list or field of a tree; `fn` takes a
// (const) tagSentenceBinary&.
template <class Value, class Fn>
void ForEachSentenceIn(Value& value, Fn& fn) {
  using T = std::remove_const_t<Value>;
  if constexpr (std::is_same_v<T, tagSentenceBinary>) {
    fn(value);
  } else if constexpr (IsList<T>::value) {
    for (auto& element : value) ForEachSentenceIn(element, fn);
  } else if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
    VisitFields(value, [&fn](const char*, auto& field) {
      ForEachSentenceIn(field, fn);
    });
  }  // other fields hold no sentences
}

// `Book` is tagBookInfo or const tagBookInfo.
template <class Book, class Fn>
void ForEachSentence(Book& book, Fn&& fn) {
  ForEachSentenceIn(book, fn);
}

// Calls `fn(name, ref)` for the five string references of a sentence, in
// record order. A change to `ref` reaches the sentence.
template <class Sentence, class Fn>
void ForEachNamedStringRef(Sentence& s, Fn&& fn) {
  VisitFieldsOfType<StringRef>(s, fn);
}

template <class Sentence, class Fn>
void ForEachStringRef(Sentence& s, Fn&& fn) {
  ForEachNamedStringRef(s, [&fn](const char*, auto& ref) { fn(ref); });
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_SENTENCE_WALK_H_
