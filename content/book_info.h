// The `info` report: the header fields, what the book holds (book-wide and
// per lesson), the sizes of the image's two regions and how many string
// references fall outside the image.
#ifndef MYBOOK_CONTENT_BOOK_INFO_H_
#define MYBOOK_CONTENT_BOOK_INFO_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "book/records.h"
#include "content/text_codec.h"

namespace mybook::content {

// How many sentences an element holds, in all its lists.
std::size_t SentenceCount(const tagSentenceBinary& sentence);
std::size_t SentenceCount(const std::vector<tagSentenceBinary>& paragraph);
std::size_t SentenceCount(const tagDialogInfo& dialog);
std::size_t SentenceCount(const tagReadingArticleInfo& article);
std::size_t SentenceCount(const tagLessonInfo& lesson);

// `book` was parsed from the `length`-byte `image`.
void PrintBookInfo(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, std::ostream& out);

// The same facts for programs: the header's fields under their names, the
// sizes and counts, and an object per lesson.
Json BookInfoJson(const tagBookInfo& book, const unsigned char* image,
                  std::uint32_t length);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_BOOK_INFO_H_
