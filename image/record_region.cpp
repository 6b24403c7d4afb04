// The length of a generated record region, and the sentence encoding.
#include "image/record_region.h"

#include <cstring>

namespace mybook {

namespace {

std::uint64_t SentencesSize(const std::vector<tagSentenceBinary>& list) {
  return kCountSize + static_cast<std::uint64_t>(list.size()) * kSentenceSize;
}

}  // namespace

std::uint64_t RecordRegionSize(const tagBookInfo& book) {
  std::uint64_t size = kBookHeaderSize;
  for (const tagLessonInfo& l : book.Lessons) {
    size += kLessonFixedSize - kCountSize;  // the key sentence count follows
    size += SentencesSize(l.KeySentences) + SentencesSize(l.FreeDialog);
    size += kCountSize;
    for (const tagDialogInfo& d : l.Dialogs) {
      size += 4 + SentencesSize(d.Sentences);
    }
    size += kCountSize;
    for (const tagReadingArticleInfo& a : l.ReadingArticles) {
      size += kEmptyArticleSize;
      for (const std::vector<tagSentenceBinary>& p : a.Paragraphs) {
        size += SentencesSize(p);
      }
    }
  }
  return size;
}

void EncodeSentence(const tagSentenceBinary& s, unsigned char* out) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(out, &s, kSentenceSize);
    return;
  }
  StoreLE32Signed(out + 0, s.SentenceId);
  StoreLE32Signed(out + 4, s.Interval);
  StoreLE16(out + 8, static_cast<std::uint16_t>(s.Role));
  const StringRef refs[] = {s.English, s.PartEnglish, s.Chinese, s.AsrBnf,
                            s.WaveFileName};
  unsigned char* p = out + 10;
  for (const StringRef& ref : refs) {
    StoreLE32(p, ref.Offset);
    StoreLE32(p + 4, ref.Extra);
    p += 8;
  }
  StoreLE32Signed(out + 50, s.Reserve1);
  StoreLE32Signed(out + 54, s.Reserve2);
  StoreLE32Signed(out + 58, s.Reserve3);
  StoreLE32Signed(out + 62, s.Reserve4);
}

}  // namespace mybook
