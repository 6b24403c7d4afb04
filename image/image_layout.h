// Sizes of the fixed parts of the book image's records. The record region
// is a nested sequence of counted lists; these are the bytes each element
// takes at least, which bound every count against the bytes that remain.
#ifndef MYBOOK_IMAGE_IMAGE_LAYOUT_H_
#define MYBOOK_IMAGE_IMAGE_LAYOUT_H_

#include <cstdint>

namespace mybook {

constexpr std::uint32_t kTitleBytes = 200;  // 100 UTF-16LE code units
constexpr std::uint32_t kBookHeaderSize = 228;  // ends with the lesson count
constexpr std::uint32_t kLessonFixedSize = 436;  // up to the key sentences
constexpr std::uint32_t kSentenceSize = 66;
constexpr std::uint32_t kCountSize = 4;

// A lesson whose four lists are empty.
constexpr std::uint32_t kEmptyLessonSize = kLessonFixedSize + 3 * kCountSize;
// A dialog, an article and a paragraph without elements.
constexpr std::uint32_t kEmptyDialogSize = 8;
constexpr std::uint32_t kEmptyArticleSize = 4 + kTitleBytes + kCountSize;
constexpr std::uint32_t kEmptyParagraphSize = kCountSize;

static_assert(kEmptyLessonSize == 448, "lesson layout");
static_assert(kEmptyArticleSize == 208, "article layout");

// The longest book file: Load reads the whole file with one read call, whose
// count is a signed 32-bit value on the target, and refuses longer files;
// BinToFile refuses to write one.
constexpr std::uint32_t kMaxBookFileSize = 0x7FFFFFFF;

// Offsets inside the book header.
constexpr std::uint32_t kBookIdAt = 0;
constexpr std::uint32_t kBookNameAt = 4;
constexpr std::uint32_t kGradeAt = 204;
constexpr std::uint32_t kBookReserve1At = 208;
constexpr std::uint32_t kLessonCountAt = 224;

static_assert(kLessonCountAt + kCountSize == kBookHeaderSize, "header layout");

}  // namespace mybook

#endif  // MYBOOK_IMAGE_IMAGE_LAYOUT_H_
