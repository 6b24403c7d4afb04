// Reading pool strings out of a book image with every bound checked, and
// walking a tree's string references with a name for each, as the JSON
// export spells it (Lessons[0].KeySentences[1].English).
#ifndef MYBOOK_CONTENT_IMAGE_STRINGS_H_
#define MYBOOK_CONTENT_IMAGE_STRINGS_H_

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "book/MyBook.h"
#include "image/record_fields.h"

namespace mybook::content {

struct ImageString {
  std::u16string units;      // as a host reads them through GetString
  bool inside = false;       // the offset lies inside the image
  bool terminated = false;   // and the NUL unit too
};

// The string at `offset` of the `length`-byte `image`. An offset past the
// image gives no units. A string whose NUL lies past the image is read as
// GetString's zero guard makes a host see it: a last odd byte becomes the
// low byte of a final unit.
ImageString ReadImageString(const unsigned char* image, std::uint32_t length,
                            std::uint32_t offset);

// Where the string at `offset` lies in the image, found as ReadImageString
// reads it but not copied: the bytes of its units, with a last odd byte
// when the NUL is missing.
struct ImageStringBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool inside = false;
  bool terminated = false;
};

ImageStringBytes FindImageString(const unsigned char* image, std::uint32_t length,
                                 std::uint32_t offset);

// FindImageString for many references into one image: each byte is looked
// at once in all, however many references point into one string, at its
// start or anywhere inside it. A string's end, once found, answers for every
// offset of its stretch of the image (the same parity, up to its NUL).
class ImageStringFinder {
 public:
  ImageStringFinder(const unsigned char* image, std::uint32_t length)
      : image_(image), length_(length) {}

  ImageStringBytes Find(std::uint32_t offset);

  // The bytes looked at so far, over all calls: at most the image's, and
  // kShortBytes for each call.
  std::uint64_t bytes_scanned() const { return scanned_; }

  // Strings no longer than this are found by their scan alone.
  static constexpr std::uint32_t kShortBytes = 256;

 private:
  ImageStringBytes Bytes(std::uint32_t offset, std::uint32_t stop) const;

  const unsigned char* image_;
  std::uint32_t length_;
  std::uint64_t scanned_ = 0;
  // The last long string found: its offset and where its scan stopped (0:
  // none yet; a long string's scan stops far past 0).
  std::uint32_t last_long_offset_ = 0;
  std::uint32_t last_long_stop_ = 0;
  // For each parity of offset: the stretches of long strings whose end is
  // known, by their first byte, to where the scan stopped (the NUL, or the
  // image's end).
  std::map<std::uint32_t, std::uint32_t> stretches_[2];
};

// The same text, and the same state, however the strings lie.
bool SameString(const ImageStringBytes& a, const ImageStringBytes& b);

// Appends the units of `s` to `units`.
void AppendUnits(const ImageStringBytes& s, std::u16string* units);

// A title as readers take it: up to its first 0 unit, or all 100 units.
std::u16string TitleText(const MyBookChar (&title)[kMyBookTitleUnits]);

// Calls fn(path, sentence) for every sentence below `value` (a record, a
// list or a field of a tree) in image order; `path` extends `at` as the JSON
// export places the sentence: field names joined by dots, list indexes in
// brackets.
template <class Value, class Fn>
void ForEachNamedSentenceIn(Value& value, const std::string& at, Fn& fn) {
  using T = std::remove_const_t<Value>;
  if constexpr (std::is_same_v<T, tagSentenceBinary>) {
    fn(at, value);
  } else if constexpr (IsList<T>::value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      ForEachNamedSentenceIn(value[i], at + "[" + std::to_string(i) + "]", fn);
    }
  } else if constexpr (IsRecord<T>::value && !HasFixedSize<T>()) {
    VisitFields(value, [&](const char* name, auto& field) {
      if constexpr (!HasFixedSize<FieldType<decltype(field)>>()) {
        ForEachNamedSentenceIn(field, at.empty() ? name : at + "." + name, fn);
      }
    });
  }
}

// Calls fn(path, sentence) for every sentence of `book` in image order, as
// in Lessons[0].KeySentences[1].
template <class Book, class Fn>
void ForEachNamedSentence(Book& book, Fn&& fn) {
  ForEachNamedSentenceIn(book, std::string(), fn);
}

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_IMAGE_STRINGS_H_
