// The record region of a book image generated from a record tree: its length,
// and its bytes, field by field into any byte sink. The writer and the image
// builder share this one encoding.
#ifndef MYBOOK_IMAGE_RECORD_REGION_H_
#define MYBOOK_IMAGE_RECORD_REGION_H_

#include <cstdint>
#include <vector>

#include "book/MyBook.h"
#include "image/byte_order.h"
#include "image/image_layout.h"

namespace mybook {

// The length in bytes of the record region that `book` encodes to.
std::uint64_t RecordRegionSize(const tagBookInfo& book);

// Encodes one sentence record into `out` (kSentenceSize bytes).
void EncodeSentence(const tagSentenceBinary& s, unsigned char* out);

// Writes the record region of `book` into `sink`, which has a member
// `void Put(const unsigned char* bytes, std::size_t n)`. Every count is the
// size of its vector; every other field is written as it stands. Each
// sentence goes through `put_sentence(sink, sentence)`.
template <class Sink, class PutSentence>
void EncodeRecordRegion(const tagBookInfo& book, Sink& sink,
                        PutSentence put_sentence) {
  unsigned char b[kTitleBytes];
  auto put32 = [&](std::uint32_t v) {
    StoreLE32(b, v);
    sink.Put(b, 4);
  };
  auto put_i32 = [&](std::int32_t v) { put32(static_cast<std::uint32_t>(v)); };
  auto put_count = [&](std::size_t n) {
    put32(static_cast<std::uint32_t>(n));
  };
  auto put_title = [&](const MyBookChar* title) {
    for (std::uint32_t i = 0; i < kTitleBytes / 2; ++i) {
      StoreLE16(b + 2 * i, static_cast<std::uint16_t>(title[i]));
    }
    sink.Put(b, kTitleBytes);
  };
  auto put_sentences = [&](const std::vector<tagSentenceBinary>& list) {
    put_count(list.size());
    for (const tagSentenceBinary& s : list) put_sentence(sink, s);
  };

  put_i32(book.BookId);
  put_title(book.BookName);
  put_i32(book.Grade);
  put_i32(book.Reserve1);
  put_i32(book.Reserve2);
  put_i32(book.Reserve3);
  put_i32(book.Reserve4);
  put_count(book.Lessons.size());
  for (const tagLessonInfo& l : book.Lessons) {
    put_i32(l.LessonId);
    put_title(l.LessonEn);
    put_title(l.LessonCn);
    put_i32(l.Aux1);
    StoreLE64(b, static_cast<std::uint64_t>(l.Aux2));
    sink.Put(b, 8);
    put_i32(l.Reserve1);
    put_i32(l.Reserve2);
    put_i32(l.Reserve3);
    put_i32(l.Reserve4);
    put_sentences(l.KeySentences);
    put_count(l.Dialogs.size());
    for (const tagDialogInfo& d : l.Dialogs) {
      put_i32(d.DialogId);
      put_sentences(d.Sentences);
    }
    put_sentences(l.FreeDialog);
    put_count(l.ReadingArticles.size());
    for (const tagReadingArticleInfo& a : l.ReadingArticles) {
      put_i32(a.ReadingArticleId);
      put_title(a.ReadingTitleEn);
      put_count(a.Paragraphs.size());
      for (const std::vector<tagSentenceBinary>& p : a.Paragraphs) {
        put_sentences(p);
      }
    }
  }
}

// EncodeRecordRegion with every sentence encoded by EncodeSentence.
template <class Sink>
void EncodeRecordRegion(const tagBookInfo& book, Sink& sink) {
  EncodeRecordRegion(book, sink, [](Sink& out, const tagSentenceBinary& s) {
    unsigned char record[kSentenceSize];
    EncodeSentence(s, record);
    out.Put(record, kSentenceSize);
  });
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_RECORD_REGION_H_
