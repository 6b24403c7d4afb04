// The region walk: the parser's pass with the same bounded reads and count
// limits, skipping every field instead of decoding it.
#include "image/region_walk.h"

#include "image/image_layout.h"
#include "image/image_reader.h"

namespace mybook {

namespace {

bool SkipSentences(ImageReader& r) {
  std::uint32_t count;
  return r.ReadCount(kSentenceSize, &count) &&
         r.Take(static_cast<std::uint64_t>(count) * kSentenceSize) != nullptr;
}

bool SkipDialogs(ImageReader& r) {
  std::uint32_t count;
  if (!r.ReadCount(kEmptyDialogSize, &count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!r.Take(4) || !SkipSentences(r)) return false;  // DialogId
  }
  return true;
}

bool SkipArticles(ImageReader& r) {
  std::uint32_t count;
  if (!r.ReadCount(kEmptyArticleSize, &count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t paragraphs;
    if (!r.Take(4 + kTitleBytes) ||  // ReadingArticleId and the title
        !r.ReadCount(kEmptyParagraphSize, &paragraphs)) {
      return false;
    }
    for (std::uint32_t p = 0; p < paragraphs; ++p) {
      if (!SkipSentences(r)) return false;
    }
  }
  return true;
}

bool SkipLesson(ImageReader& r) {
  return r.Take(kLessonFixedSize - kCountSize) && SkipSentences(r) &&
         SkipDialogs(r) && SkipSentences(r) && SkipArticles(r);
}

}  // namespace

bool FindRecordRegionEnd(const unsigned char* image, std::uint32_t length,
                         std::uint32_t* end) {
  ImageReader r(image, length);
  std::uint32_t lessons;
  if (!r.Take(kLessonCountAt) || !r.ReadCount(kEmptyLessonSize, &lessons)) {
    return false;
  }
  for (std::uint32_t i = 0; i < lessons; ++i) {
    if (!SkipLesson(r)) return false;
  }
  *end = r.position();
  return true;
}

}  // namespace mybook
