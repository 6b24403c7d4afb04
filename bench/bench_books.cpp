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

std::u16string Ascii(const std::string& s) { return {s.begin(), s.end()}; }

tagSentenceBinary Sentence(BookImageBuilder& b, std::int32_t id) {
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

}  // namespace

void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

BenchBook MakeBenchBook(const std::string& name, int lessons,
                        const std::string& dir) {
  BookImageBuilder b;
  tagBookInfo book;
  book.BookId = 1;
  SetTitle(book.BookName, u"Benchmark book");
  std::int32_t id = 0;
  auto list = [&](int n) {
    std::vector<tagSentenceBinary> v;
    for (int i = 0; i < n; ++i) v.push_back(Sentence(b, ++id));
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
      article.Paragraphs = {list(10), list(10)};
    }
  }
  out.name = name;
  out.sentences = static_cast<std::uint64_t>(id);
  out.region_size = static_cast<std::uint32_t>(RecordRegionSize(book));
  out.image = b.Build(&book);
  out.path = dir + "/" + name + ".dat";
  out.path16 = Ascii(out.path);
  std::ofstream(out.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.image.data()),
             static_cast<std::streamsize>(out.image.size()));
  return out;
}

const std::string& ScratchDir() {
  static const test::ScratchDir dir("bench");
  return dir.path();
}

std::string FileSystemOf(const std::string& path) {
  struct statfs fs;
  if (::statfs(path.c_str(), &fs) != 0) return "?";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: return "fs type " + std::to_string(static_cast<unsigned long>(fs.f_type));
  }
}

}  // namespace mybook::bench
