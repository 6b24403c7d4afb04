/*
 * Generates benchmark books from a lesson count and a kind of strings, with no random input.
 * MakeBenchBook grows a tagBookInfo tree while each sentence adds its strings to one
 * BookImageBuilder and keeps only their offsets, so the same builder must later build the image.
 * For short strings, the offsets are exchanged between sentences once the tree is complete and
 * before the build. The image is then returned in memory and also written to a file, for callers
 * that load by path.
 */
#include "bench/bench_books.h"

#include <malloc.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "image/book_builder.h"
#include "image/record_region.h"
#include "testing/scratch_dir.h"

namespace mybook::bench {

namespace {

// Widens byte by byte, so it is right only for ASCII: a multi-byte UTF-8 character would become
// several units.
std::u16string Ascii(const std::string& s) { return {s.begin(), s.end()}; }

// `n` units (1 to 10) of letters, different from one string to the next.
std::u16string ShortText(std::int32_t id, int field) {
  // A multiplicative hash, so that no short cycle of lengths repeats.
  const std::uint32_t hash =
      (static_cast<std::uint32_t>(id) * 5u + static_cast<std::uint32_t>(field)) * 2654435761u;
  // The upper half of the hash picks the length, since a product's low bits depend only on the low
  // bits of its factors. For id 1 and field 0 it is 5909, so n is 10 and the text is "bcdefghijk".
  const int n = 1 + static_cast<int>((hash >> 16) % 10);
  std::u16string text(static_cast<std::size_t>(n), u'a');
  for (int i = 0; i < n; ++i) text[i] = static_cast<char16_t>(u'a' + (id + field + i) % 26);
  return text;
}

// Adds to the builder's pool as it goes, so the order of calls is the order in which strings enter
// the pool.
tagSentenceBinary Sentence(BookImageBuilder& b, std::int32_t id, BenchStrings strings) {
  if (strings == BenchStrings::kShort) {
    tagSentenceBinary s;
    s.SentenceId = id;
    s.Interval = 500 + id % 1000;
    s.Role = static_cast<MyBookChar>(u'A' + id % 2);
    s.English.Offset = b.AddString(ShortText(id, 0));
    s.PartEnglish.Offset = b.AddString(ShortText(id, 1));
    s.Chinese.Offset = b.AddString(ShortText(id, 2));
    s.AsrBnf.Offset = b.AddString(ShortText(id, 3));
    s.WaveFileName.Offset = b.AddString(ShortText(id, 4));
    return s;
  }
  tagSentenceBinary s;
  s.SentenceId = id;
  s.Interval = 500 + id % 1000;
  s.Role = static_cast<MyBookChar>(u'A' + id % 2);
  const std::string n = std::to_string(id);
  s.English.Offset = b.AddString(Ascii("Sentence " + n + " is read aloud."));
  s.PartEnglish.Offset = s.English.Offset;
  s.AsrBnf.Offset = s.English.Offset;
  s.Chinese.Offset = b.AddString(u"这是第" + Ascii(n) + u"句。");
  s.WaveFileName.Offset = b.AddString(Ascii("s" + n + ".wav"));
  return s;
}

// Every sentence of `book` takes the strings of another, far from it in the
// book, so that the report reads the pool in no order of its own: as in a
// book whose pool was laid out by another tool, or whose sentences share
// strings.
void ScatterStrings(tagBookInfo* book) {
  // The pointers stay valid because no list grows or shrinks in this function.
  std::vector<tagSentenceBinary*> all;
  auto take = [&all](std::vector<tagSentenceBinary>& list) {
    for (tagSentenceBinary& s : list) all.push_back(&s);
  };
  for (tagLessonInfo& lesson : book->Lessons) {
    take(lesson.KeySentences);
    for (tagDialogInfo& d : lesson.Dialogs) take(d.Sentences);
    take(lesson.FreeDialog);
    for (tagReadingArticleInfo& a : lesson.ReadingArticles) {
      for (auto& paragraph : a.Paragraphs) take(paragraph);
    }
  }
  // A copy of all sentences, because the loop below overwrites them in place and would otherwise
  // read offsets it had already replaced.
  std::vector<tagSentenceBinary> before;
  for (const tagSentenceBinary* s : all) before.push_back(*s);
  // 64 bits, as the product below outgrows 32: 2600 lessons make 390000 sentences. With n = 150,
  // sentence 1 takes the strings of index 103 and sentence 2 those of 56; with n = 0 the loop
  // never divides.
  const std::uint64_t n = all.size();
  for (std::uint64_t i = 0; i < n; ++i) {
    // 1000003 is prime, so i -> i * 1000003 mod n is a permutation unless n
    // is a multiple of it.
    const tagSentenceBinary& from = before[i * 1000003u % n];
    // Only the offsets move; id, interval and role stay with their sentence.
    tagSentenceBinary& to = *all[i];
    to.English = from.English;
    to.PartEnglish = from.PartEnglish;
    to.Chinese = from.Chinese;
    to.AsrBnf = from.AsrBnf;
    to.WaveFileName = from.WaveFileName;
  }
}

}  // namespace

void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  // Setting a threshold by hand also stops glibc from adjusting it as large blocks are freed.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

BenchBook MakeBenchBook(const std::string& name, int lessons,
                        const std::string& dir, BenchStrings strings) {
  BookImageBuilder b;
  tagBookInfo book;
  book.BookId = 1;
  SetTitle(book.BookName, u"Benchmark book");
  std::int32_t id = 0;
  // Ids run on through the whole book from 1, so lesson 2 starts at 151, and the last id is also
  // the sentence count.
  auto list = [&](int n) {
    std::vector<tagSentenceBinary> v;
    for (int i = 0; i < n; ++i) v.push_back(Sentence(b, ++id, strings));
    return v;
  };
  BenchBook out;
  for (int l = 0; l < lessons; ++l) {
    tagLessonInfo& lesson = book.Lessons.emplace_back();
    lesson.LessonId = l + 1;
    SetTitle(lesson.LessonEn, u"Lesson " + Ascii(std::to_string(l + 1)));
    SetTitle(lesson.LessonCn, u"第" + Ascii(std::to_string(l + 1)) + u"课");
    lesson.KeySentences = list(40);
    for (int d = 0; d < 4; ++d) lesson.Dialogs.push_back({d + 1, list(10)});
    lesson.FreeDialog = list(30);
    for (int a = 0; a < 2; ++a) {
      tagReadingArticleInfo& article = lesson.ReadingArticles.emplace_back();
      article.ReadingArticleId = a + 1;
      SetTitle(article.ReadingTitleEn, u"Reading");
      // A braced list is evaluated left to right, so the first paragraph gets the lower ids.
      article.Paragraphs = {list(10), list(10)};
    }
  }
  if (strings == BenchStrings::kShort) ScatterStrings(&book);
  out.name = name;
  out.sentences = static_cast<std::uint64_t>(id);
  out.region_size = static_cast<std::uint32_t>(RecordRegionSize(book));
  out.image = b.Build(&book);
  out.path = dir + "/" + name + ".dat";
  out.path16 = Ascii(out.path);
  // The temporary stream closes at the end of this statement, so the file can be loaded once the
  // function returns.
  std::ofstream(out.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.image.data()),
             static_cast<std::streamsize>(out.image.size()));
  return out;
}

const std::string& ScratchDir() {
  // Made on the first call and shared by later ones.
  static const test::ScratchDir dir("bench");
  return dir.path();
}

std::string FileSystemOf(const std::string& path) {
  struct statfs fs;
  if (::statfs(path.c_str(), &fs) != 0) return "?";
  switch (static_cast<unsigned long>(fs.f_type)) {
    // ext2 and ext3 have the same number and are reported as ext4 too.
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: return "fs type " + std::to_string(static_cast<unsigned long>(fs.f_type));
  }
}

}  // namespace mybook::bench
