#include "bench/bench_books.h"

#include <malloc.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>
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

// Every sentence of `book`, in the report's order.
std::vector<tagSentenceBinary*> SentencesOf(tagBookInfo* book) {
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
  return all;
}

// Every sentence of `book` takes the strings of another, far from it in the
// book, so that the report reads the pool in no order of its own: as in a
// book whose pool was laid out by another tool, or whose sentences share
// strings.
void ScatterStrings(tagBookInfo* book) {
  const std::vector<tagSentenceBinary*> all = SentencesOf(book);
  std::vector<tagSentenceBinary> before;
  for (const tagSentenceBinary* s : all) before.push_back(*s);
  const std::uint64_t n = all.size();
  for (std::uint64_t i = 0; i < n; ++i) {
    // 1000003 is prime, so i -> i * 1000003 mod n is a permutation unless n
    // is a multiple of it.
    const tagSentenceBinary& from = before[i * 1000003u % n];
    tagSentenceBinary& to = *all[i];
    to.English = from.English;
    to.PartEnglish = from.PartEnglish;
    to.Chinese = from.Chinese;
    to.AsrBnf = from.AsrBnf;
    to.WaveFileName = from.WaveFileName;
  }
}

// ---- the mixed book ----

// splitmix64: the same numbers on every platform and with every standard
// library, which the <random> distributions do not promise.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint32_t Below(std::uint64_t n) {
    return static_cast<std::uint32_t>((Next() >> 32) * n >> 32);
  }
  bool OneIn(std::uint32_t n) { return Below(n) == 0; }

 private:
  std::uint64_t state_;
};

// Nearly a third 10-digit negatives, a few of the values that edges are
// made of, the rest of a width from 1 to 10 digits and either sign.
std::int32_t MixedNumber(Draw& d) {
  constexpr std::int32_t kEdges[] = {0, -1, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max(), 1, -10};
  const std::uint32_t kind = d.Below(16);
  if (kind < 5) return -static_cast<std::int32_t>(1000000000u + d.Below(1147483648u));
  if (kind == 5) return kEdges[d.Below(std::size(kEdges))];
  static constexpr std::uint32_t kFloor[] = {0,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
  const std::uint32_t width = d.Below(10);
  const std::uint32_t top = width == 9 ? 2147483647u : kFloor[width + 1] - 1;
  const auto value = static_cast<std::int32_t>(kFloor[width] + d.Below(top - kFloor[width] + 1));
  return d.OneIn(2) ? -value : value;
}

// `n` units of English-like or Chinese-like text, with a CR, an LF, a CR LF,
// a surrogate pair or a lone surrogate now and then; never a 0 unit.
std::u16string MixedUnits(Draw& d, std::size_t n, bool chinese) {
  std::u16string text;
  text.reserve(n + 1);
  while (text.size() < n) {
    const std::uint32_t pick = d.Below(128);
    if (pick == 0) {
      text += u'\r';
    } else if (pick == 1) {
      text += u'\n';
    } else if (pick == 2) {
      text += u"\r\n";
    } else if (pick == 3) {
      text += static_cast<char16_t>(0xD83D);  // a pair: an emoji
      text += static_cast<char16_t>(0xDE00 + d.Below(0x50));
    } else if (pick == 4) {
      text += static_cast<char16_t>(0xD800 + d.Below(0x800));  // alone
    } else if (chinese) {
      text += static_cast<char16_t>(0x4E00 + d.Below(0x5000));
    } else {
      text += pick < 24 ? u' ' : static_cast<char16_t>(u'a' + d.Below(26));
    }
  }
  text.resize(n);  // a pair may have gone one beyond
  return text;
}

std::size_t MixedLength(Draw& d) {
  return d.OneIn(100) ? 100 + d.Below(301) : d.Below(35);
}

// A title of 0 to 99 units, or all 100 without a NUL now and then.
void SetMixedTitle(Draw& d, MyBookChar* title, bool chinese) {
  const std::size_t units = d.OneIn(8) ? std::size_t{kMyBookTitleUnits} : d.Below(100);
  SetTitle(title, MixedUnits(d, units, chinese));
}

class MixedBook {
 public:
  tagBookInfo Make(int lessons) {
    tagBookInfo book;
    book.BookId = MixedNumber(d_);
    SetMixedTitle(d_, book.BookName, false);
    book.Grade = MixedNumber(d_);
    Reserves(&book);
    for (int l = 0; l < lessons; ++l) {
      tagLessonInfo& lesson = book.Lessons.emplace_back();
      lesson.LessonId = MixedNumber(d_);
      SetMixedTitle(d_, lesson.LessonEn, false);
      SetMixedTitle(d_, lesson.LessonCn, true);
      Reserves(&lesson);
      lesson.KeySentences = List(81, false);
      for (std::uint32_t n = d_.Below(7); n > 0; --n) {
        lesson.Dialogs.push_back({MixedNumber(d_), List(21, true)});
      }
      lesson.FreeDialog = List(41, true);
      for (std::uint32_t n = d_.Below(4); n > 0; --n) {
        tagReadingArticleInfo& article = lesson.ReadingArticles.emplace_back();
        article.ReadingArticleId = MixedNumber(d_);
        SetMixedTitle(d_, article.ReadingTitleEn, false);
        for (std::uint32_t p = d_.Below(5); p > 0; --p) {
          article.Paragraphs.push_back(List(15, false));
        }
      }
    }
    return book;
  }

  // Adds the texts to `b` in an order of their own and points every
  // reference of `book` (each Offset the index of its Reference) at its
  // text's place.
  void Lay(BookImageBuilder& b, tagBookInfo* book) {
    std::vector<std::uint32_t> order(texts_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[d_.Below(i)]);
    std::vector<std::uint32_t> offsets(texts_.size());
    for (const std::uint32_t t : order) offsets[t] = b.AddString(texts_[t]);
    for (tagSentenceBinary* s : SentencesOf(book)) {
      for (StringRef* ref : {&s->English, &s->PartEnglish, &s->Chinese, &s->AsrBnf,
                             &s->WaveFileName}) {
        const Reference& r = references_[ref->Offset];
        ref->Offset = offsets[r.text] + 2 * r.skip;
      }
    }
  }

 private:
  // A text, from its `skip`th unit on.
  struct Reference {
    std::uint32_t text;
    std::uint32_t skip;
  };

  template <class Record>
  void Reserves(Record* r) {
    r->Reserve1 = MixedNumber(d_);
    r->Reserve2 = MixedNumber(d_);
    r->Reserve3 = MixedNumber(d_);
    r->Reserve4 = MixedNumber(d_);
  }

  std::vector<tagSentenceBinary> List(std::uint32_t below, bool roles) {
    std::vector<tagSentenceBinary> list(d_.Below(below));
    for (tagSentenceBinary& s : list) {
      s.SentenceId = MixedNumber(d_);
      s.Interval = MixedNumber(d_);
      // Mostly A or B; now and then any unit, 0 and surrogates included.
      s.Role = static_cast<MyBookChar>(roles && d_.OneIn(16) ? d_.Below(0x10000)
                                                             : u'A' + d_.Below(2));
      s.English.Offset = Text(false);
      s.PartEnglish.Offset = Text(false);
      s.Chinese.Offset = Text(true);
      s.AsrBnf.Offset = Text(false);
      s.WaveFileName.Offset = Text(false);
      Reserves(&s);
    }
    return list;
  }

  // The index of a new Reference: one in three an earlier text, whole or
  // from a unit inside it, the others a new text.
  std::uint32_t Text(bool chinese) {
    Reference r;
    if (!texts_.empty() && d_.OneIn(3)) {
      r.text = d_.Below(texts_.size());
      const std::size_t units = texts_[r.text].size();
      r.skip = d_.OneIn(2) ? 0 : d_.Below(units + 1);
    } else {
      r.text = static_cast<std::uint32_t>(texts_.size());
      r.skip = 0;
      texts_.push_back(MixedUnits(d_, MixedLength(d_), chinese));
    }
    references_.push_back(r);
    return static_cast<std::uint32_t>(references_.size() - 1);
  }

  Draw d_{0x6D79626F6F6B0036ull};
  std::vector<std::u16string> texts_;
  std::vector<Reference> references_;
};

// The image of `book` laid out over `b`'s pool, written to `dir`/`name`.dat.
BenchBook Finish(const std::string& name, const std::string& dir,
                 const BookImageBuilder& b, tagBookInfo* book, BenchBook out) {
  out.name = name;
  out.region_size = static_cast<std::uint32_t>(RecordRegionSize(*book));
  out.image = b.Build(book);
  out.path = dir + "/" + name + ".dat";
  out.path16 = Ascii(out.path);
  std::ofstream(out.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.image.data()),
             static_cast<std::streamsize>(out.image.size()));
  return out;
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
  BenchBook out;
  if (strings == BenchStrings::kMixed) {
    MixedBook mixed;
    book = mixed.Make(lessons);
    mixed.Lay(b, &book);
    out.sentences = SentencesOf(&book).size();
    return Finish(name, dir, b, &book, std::move(out));
  }
  book.BookId = 1;
  SetTitle(book.BookName, u"Benchmark book");
  std::int32_t id = 0;
  auto list = [&](int n) {
    std::vector<tagSentenceBinary> v;
    for (int i = 0; i < n; ++i) v.push_back(Sentence(b, ++id, strings));
    return v;
  };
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
  if (strings == BenchStrings::kShort) ScatterStrings(&book);
  out.sentences = static_cast<std::uint64_t>(id);
  return Finish(name, dir, b, &book, std::move(out));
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
