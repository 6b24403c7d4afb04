// Prints the field lists of image/record_fields.h for the scripts that hold
// the hand-kept copies of them (the C enum, the format's documents, the
// second reader, the picture) to the list. One line a record, then one a
// field, tab-separated:
//
//   record  NAME  FIXED_SIZE
//   field   RECORD  NAME  TYPE  SIZE  OFFSET
//
// TYPE is i32, u32, i64, unit, title, ref or list<ELEMENT>; SIZE is the
// field's image size (a list's 4, its count); OFFSET is where the field
// starts in its record's image, or "-" behind a list, where it depends on
// the list's length. A paragraph, a list of sentences with no record of
// its own, has a record line alone.
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "image/record_fields.h"

namespace mybook {
namespace {

// The records' names in the lines printed.
template <class T>
constexpr const char* kRecordName = nullptr;
template <>
constexpr const char* kRecordName<tagBookInfo> = "book";
template <>
constexpr const char* kRecordName<tagLessonInfo> = "lesson";
template <>
constexpr const char* kRecordName<tagDialogInfo> = "dialog";
template <>
constexpr const char* kRecordName<tagReadingArticleInfo> = "article";
template <>
constexpr const char* kRecordName<std::vector<tagSentenceBinary>> = "paragraph";
template <>
constexpr const char* kRecordName<tagSentenceBinary> = "sentence";
template <>
constexpr const char* kRecordName<StringRef> = "ref";

template <class T>
std::string TypeName() {
  if constexpr (IsList<T>::value) {
    return std::string("list<") + kRecordName<typename IsList<T>::Element> + ">";
  } else if constexpr (kIsTitle<T>) {
    return "title";
  } else if constexpr (std::is_same_v<T, StringRef>) {
    return "ref";
  } else if constexpr (std::is_same_v<T, MyBookChar>) {
    return "unit";
  } else {
    static_assert(std::is_integral_v<T>, "a number");
    return std::string(std::is_signed_v<T> ? "i" : "u") + std::to_string(8 * sizeof(T));
  }
}

template <class Record>
void Print() {
  std::printf("record\t%s\t%u\n", kRecordName<Record>,
              static_cast<unsigned>(FixedImageSize<Record>()));
  std::uint32_t at = 0;
  bool behind_list = false;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          using T = typename std::decay_t<decltype(f)>::Type;
          const std::string offset = behind_list ? "-" : std::to_string(at);
          std::printf("field\t%s\t%s\t%s\t%u\t%s\n", kRecordName<Record>, f.name,
                      TypeName<T>().c_str(), static_cast<unsigned>(ImageSize<T>()),
                      offset.c_str());
          at += ImageSize<T>();
          behind_list = behind_list || IsList<T>::value;
        };
        (one(field), ...);
      },
      FieldList<Record>::kFields);
}

}  // namespace
}  // namespace mybook

int main() {
  using namespace mybook;
  Print<tagBookInfo>();
  Print<tagLessonInfo>();
  Print<tagDialogInfo>();
  Print<tagReadingArticleInfo>();
  std::printf("record\t%s\t%u\n", kRecordName<std::vector<tagSentenceBinary>>,
              static_cast<unsigned>(ImageSize<std::vector<tagSentenceBinary>>()));
  Print<tagSentenceBinary>();
  Print<StringRef>();
  return 0;
}
