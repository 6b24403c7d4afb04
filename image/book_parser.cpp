// One forward pass over the record region. Records are built in place in a
// working list of lessons, which joins the caller's tree only once the whole
// region has been read, so a refused image changes nothing.
#include "image/book_parser.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/image_reader.h"

namespace mybook {

std::uint32_t DecodeSentence(const unsigned char* record,
                             tagSentenceBinary* s) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(s, record, kSentenceSize);
    return kSentenceSize;
  }
  s->SentenceId = LoadLE32Signed(record + 0);
  s->Interval = LoadLE32Signed(record + 4);
  s->Role = static_cast<MyBookChar>(LoadLE16(record + 8));
  StringRef* refs[] = {&s->English, &s->PartEnglish, &s->Chinese, &s->AsrBnf,
                       &s->WaveFileName};
  const unsigned char* p = record + 10;
  for (StringRef* ref : refs) {
    ref->Offset = LoadLE32(p);
    ref->Extra = LoadLE32(p + 4);
    p += 8;
  }
  s->Reserve1 = LoadLE32Signed(record + 50);
  s->Reserve2 = LoadLE32Signed(record + 54);
  s->Reserve3 = LoadLE32Signed(record + 58);
  s->Reserve4 = LoadLE32Signed(record + 62);
  return kSentenceSize;
}

namespace {

// Reads a counted list of sentence records into `out`.
bool ReadSentences(ImageReader& r, std::vector<tagSentenceBinary>* out) {
  std::uint32_t count;
  if (!r.ReadCount(kSentenceSize, &count)) return false;
  const unsigned char* p = r.Take(static_cast<std::uint64_t>(count) * kSentenceSize);
  out->resize(count);
  for (tagSentenceBinary& s : *out) p += DecodeSentence(p, &s);
  return true;
}

bool ReadDialogs(ImageReader& r, std::vector<tagDialogInfo>* out) {
  std::uint32_t count;
  if (!r.ReadCount(kEmptyDialogSize, &count)) return false;
  out->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    tagDialogInfo& d = out->emplace_back();
    if (!r.ReadI32(&d.DialogId) || !ReadSentences(r, &d.Sentences)) {
      return false;
    }
  }
  return true;
}

bool ReadArticles(ImageReader& r, std::vector<tagReadingArticleInfo>* out) {
  std::uint32_t count;
  if (!r.ReadCount(kEmptyArticleSize, &count)) return false;
  out->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    tagReadingArticleInfo& a = out->emplace_back();
    std::uint32_t paragraphs;
    if (!r.ReadI32(&a.ReadingArticleId) || !r.ReadTitle(a.ReadingTitleEn) ||
        !r.ReadCount(kEmptyParagraphSize, &paragraphs)) {
      return false;
    }
    a.Paragraphs.resize(paragraphs);
    for (std::vector<tagSentenceBinary>& paragraph : a.Paragraphs) {
      if (!ReadSentences(r, &paragraph)) return false;
    }
  }
  return true;
}

bool ReadLesson(ImageReader& r, tagLessonInfo* l) {
  return r.ReadI32(&l->LessonId) && r.ReadTitle(l->LessonEn) &&
         r.ReadTitle(l->LessonCn) && r.ReadI32(&l->Aux1) &&
         r.ReadI64(&l->Aux2) && r.ReadI32(&l->Reserve1) &&
         r.ReadI32(&l->Reserve2) && r.ReadI32(&l->Reserve3) &&
         r.ReadI32(&l->Reserve4) && ReadSentences(r, &l->KeySentences) &&
         ReadDialogs(r, &l->Dialogs) && ReadSentences(r, &l->FreeDialog) &&
         ReadArticles(r, &l->ReadingArticles);
}

}  // namespace

bool ParseBookImage(const unsigned char* image, std::uint32_t length,
                    tagBookInfo* book) {
  ImageReader r(image, length);
  tagBookInfo header;  // header fields only; its Lessons stay empty
  std::uint32_t lesson_count;
  if (!r.ReadI32(&header.BookId) || !r.ReadTitle(header.BookName) ||
      !r.ReadI32(&header.Grade) || !r.ReadI32(&header.Reserve1) ||
      !r.ReadI32(&header.Reserve2) || !r.ReadI32(&header.Reserve3) ||
      !r.ReadI32(&header.Reserve4) ||
      !r.ReadCount(kEmptyLessonSize, &lesson_count)) {
    return false;
  }

  std::vector<tagLessonInfo> lessons;
  lessons.reserve(lesson_count);
  for (std::uint32_t i = 0; i < lesson_count; ++i) {
    if (!ReadLesson(r, &lessons.emplace_back())) return false;
  }

  // Commit: the only allocation left is the room for the new lessons, made
  // before anything of `book` changes; the moves that follow cannot throw.
  book->Lessons.reserve(book->Lessons.size() + lessons.size());
  book->Lessons.insert(book->Lessons.end(),
                       std::make_move_iterator(lessons.begin()),
                       std::make_move_iterator(lessons.end()));
  book->BookId = header.BookId;
  std::copy(std::begin(header.BookName), std::end(header.BookName),
            std::begin(book->BookName));
  book->Grade = header.Grade;
  book->Reserve1 = header.Reserve1;
  book->Reserve2 = header.Reserve2;
  book->Reserve3 = header.Reserve3;
  book->Reserve4 = header.Reserve4;
  return true;
}

}  // namespace mybook
