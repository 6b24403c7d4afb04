// Sizes and offsets of the book image's records, all derived from the field
// lists. The record region is a nested sequence of counted lists; the empty
// sizes are the bytes each element takes at least, which bound every count
// against the bytes that remain.
#ifndef MYBOOK_IMAGE_IMAGE_LAYOUT_H_
#define MYBOOK_IMAGE_IMAGE_LAYOUT_H_

#include <cstdint>
#include <vector>

#include "image/record_fields.h"

namespace mybook {

constexpr std::uint32_t kTitleBytes = ImageSize<decltype(tagBookInfo::BookName)>();
constexpr std::uint32_t kCountSize = ImageSize<std::vector<tagSentenceBinary>>();
constexpr std::uint32_t kSentenceSize = ImageSize<tagSentenceBinary>();
constexpr std::uint32_t kStringRefSize = ImageSize<StringRef>();

// The book header, up to and including the lesson count.
constexpr std::uint32_t kBookHeaderSize = FixedImageSize<tagBookInfo>();
// A lesson, a dialog, an article and a paragraph whose lists are empty.
constexpr std::uint32_t kEmptyLessonSize = FixedImageSize<tagLessonInfo>();
constexpr std::uint32_t kEmptyDialogSize = FixedImageSize<tagDialogInfo>();
constexpr std::uint32_t kEmptyArticleSize =
    FixedImageSize<tagReadingArticleInfo>();
constexpr std::uint32_t kEmptyParagraphSize = kCountSize;

// Offsets from a record's first byte: the counts that open the header's and
// a lesson's lists, and the book's name.
constexpr std::uint32_t kLessonCountAt = ListsAt<tagBookInfo>();
constexpr std::uint32_t kBookNameAt = ImageOffsetOf<tagBookInfo>("BookName");
constexpr std::uint32_t kKeySentenceCountAt = ListsAt<tagLessonInfo>();

// The format itself: these numbers do not change without a new format.
static_assert(kTitleBytes == 200, "title layout");
static_assert(kSentenceSize == 66, "sentence layout");
static_assert(kBookHeaderSize == 228, "header layout");
static_assert(kLessonCountAt == 224, "header layout");
static_assert(kEmptyLessonSize == 448, "lesson layout");
static_assert(kKeySentenceCountAt == 432, "lesson layout");
static_assert(kEmptyDialogSize == 8, "dialog layout");
static_assert(kEmptyArticleSize == 208, "article layout");

// The longest book file: Load reads the whole file with one read call, whose
// count is a signed 32-bit value on the target, and refuses longer files;
// BinToFile refuses to write one.
constexpr std::uint32_t kMaxBookFileSize = 0x7FFFFFFF;

}  // namespace mybook

#endif  // MYBOOK_IMAGE_IMAGE_LAYOUT_H_
