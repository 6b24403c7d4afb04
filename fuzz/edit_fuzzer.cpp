// Fuzz target: a plain book file through Load, then edits of its tree (remove,
// insert and duplicate records at every level, change numbers and string
// offsets), BinToFile and a Load of the saved file. The saved file must load
// to the edited tree, and every string offset into the pool must resolve to
// the same text as before, wherever the pool has moved.
//
// The edits are read from the input's string pool, the bytes behind the
// record region, so that a mutation there changes the edits and leaves the
// book loadable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "book/MyBook.h"
#include "fuzz/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "image/image_layout.h"
#include "testing/record_equal.h"
#include "image/record_fields.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace {

using mybook::fuzz::ByteSource;
using mybook::fuzz::Check;

enum class Edit { kRemove, kInsert, kDuplicate, kChange };

// Edits stop growing the tree at this record region size or at a small
// multiple of the input size, whichever is larger.
constexpr std::uint64_t kMinRegionLimit = 16 * 1024;

class Editor {
 public:
  // `pool_start` and `image_len` are those of the image `book` was loaded
  // from.
  Editor(tagBookInfo* book, ByteSource* in, std::uint32_t pool_start,
         std::uint32_t image_len, std::uint64_t region_limit)
      : book_(*book),
        in_(*in),
        pool_start_(pool_start),
        image_len_(image_len),
        limit_(region_limit) {}

  void Run() {
    while (!in_.empty()) Step();
  }

 private:
  void Step() {
    const std::uint8_t op = in_.Byte();
    const Edit edit = static_cast<Edit>(op % 4);
    const int level = (op / 4) % 8;
    std::vector<tagLessonInfo>& lessons = book_.Lessons;
    if (level == 0) {
      if (edit == Edit::kChange && (op & 0x80)) {
        Change(book_);
      } else {
        EditList(lessons, edit, [&] { return Fresh(&tagLessonInfo::LessonId); });
      }
      return;
    }
    if (lessons.empty()) return;
    tagLessonInfo& lesson = lessons[in_.Below(lessons.size())];
    auto fresh_sentence = [&] { return FreshSentence(); };
    switch (level) {
      case 1:
        EditList(lesson.KeySentences, edit, fresh_sentence);
        break;
      case 2:
        EditList(lesson.Dialogs, edit, [&] { return Fresh(&tagDialogInfo::DialogId); });
        break;
      case 3:
        if (lesson.Dialogs.empty()) return;
        EditList(lesson.Dialogs[in_.Below(lesson.Dialogs.size())].Sentences, edit,
                 fresh_sentence);
        break;
      case 4:
        EditList(lesson.FreeDialog, edit, fresh_sentence);
        break;
      case 5:
        EditList(lesson.ReadingArticles, edit,
                 [&] { return Fresh(&tagReadingArticleInfo::ReadingArticleId); });
        break;
      default: {
        std::vector<tagReadingArticleInfo>& articles = lesson.ReadingArticles;
        if (articles.empty()) return;
        auto& paragraphs = articles[in_.Below(articles.size())].Paragraphs;
        if (level == 6) {
          EditList(paragraphs, edit, [] { return std::vector<tagSentenceBinary>(); });
        } else if (!paragraphs.empty()) {
          EditList(paragraphs[in_.Below(paragraphs.size())], edit, fresh_sentence);
        }
      }
    }
  }

  template <class T, class MakeRecord>
  void EditList(std::vector<T>& list, Edit edit, MakeRecord fresh) {
    switch (edit) {
      case Edit::kRemove:
        if (!list.empty()) list.erase(list.begin() + in_.Below(list.size()));
        break;
      case Edit::kInsert:
        // No fresh record is larger than an empty lesson.
        if (Region() + mybook::kEmptyLessonSize <= limit_) {
          T record = fresh();
          list.insert(list.begin() + in_.Below(list.size() + 1), std::move(record));
        }
        break;
      case Edit::kDuplicate:
        // A copy of a record at most doubles the region.
        if (!list.empty() && 2 * Region() <= limit_) {
          T copy = list[in_.Below(list.size())];
          list.insert(list.begin() + in_.Below(list.size() + 1), std::move(copy));
        }
        break;
      case Edit::kChange:
        if (!list.empty()) Change(list[in_.Below(list.size())]);
        break;
    }
  }

  std::uint64_t Region() const { return mybook::RecordRegionSize(book_); }

  std::int32_t Number() { return static_cast<std::int32_t>(in_.U32()); }

  void ChangeUnit(MyBookChar* title) {
    title[in_.Below(kMyBookTitleUnits)] = static_cast<MyBookChar>(in_.U32());
  }

  // A choice among `n`: one takes no byte, two take one (its low bit set
  // for the first), more take two.
  std::size_t Choose(std::size_t n) {
    if (n == 1) return 0;
    if (n == 2) return (in_.Byte() & 1) ? 0 : 1;
    return in_.Below(n);
  }

  // One field of the record's field list that is not a list: a 32-bit
  // number, then a 64-bit one, then one unit of a title.
  template <class Record>
  void Change(Record& record) {
    std::vector<std::int32_t*> numbers;
    std::vector<std::int64_t*> wide;
    std::vector<MyBookChar*> titles;
    mybook::VisitFields(record, [&](const char*, auto& field) {
      using F = mybook::FieldType<decltype(field)>;
      if constexpr (std::is_same_v<F, std::int32_t>) {
        numbers.push_back(&field);
      } else if constexpr (std::is_same_v<F, std::int64_t>) {
        wide.push_back(&field);
      } else if constexpr (mybook::kIsTitle<F>) {
        titles.push_back(field);
      }
    });
    std::size_t pick = Choose(numbers.size() + wide.size() + titles.size());
    if (pick < numbers.size()) {
      *numbers[pick] = Number();
      return;
    }
    pick -= numbers.size();
    if (pick < wide.size()) {
      const std::uint64_t low = in_.U32();
      *wide[pick] =
          static_cast<std::int64_t>(static_cast<std::uint64_t>(in_.U32()) << 32 | low);
      return;
    }
    ChangeUnit(titles[pick - wide.size()]);
  }

  void Change(std::vector<tagSentenceBinary>& paragraph) {
    if (!paragraph.empty()) Change(paragraph[in_.Below(paragraph.size())]);
  }

  // One string offset, or any four bytes of the record: a number, an
  // offset or its Extra, or parts of two fields.
  void Change(tagSentenceBinary& s) {
    if (in_.Byte() & 1) {
      std::size_t refs = 0;
      mybook::ForEachStringRef(s, [&](StringRef&) { ++refs; });
      const std::size_t pick = in_.Below(refs);
      std::size_t i = 0;
      mybook::ForEachStringRef(s, [&](StringRef& ref) {
        if (i++ == pick) ref.Offset = Offset();
      });
      return;
    }
    const std::uint32_t value = in_.U32();
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&s);
    std::memcpy(bytes + in_.Below(sizeof s - 3), &value, 4);
  }

  // A string offset, most often near a bound where saving treats offsets
  // differently: the start of the pool, the end of the image, the top of
  // the 32-bit range.
  std::uint32_t Offset() {
    const std::uint8_t mode = in_.Byte();
    const std::int64_t delta = static_cast<std::int8_t>(in_.Byte());
    switch (mode % 4) {
      case 0:
        return static_cast<std::uint32_t>(pool_start_ + delta);
      case 1:
        return static_cast<std::uint32_t>(image_len_ + delta);
      case 2:
        return std::numeric_limits<std::uint32_t>::max() -
               static_cast<std::uint8_t>(delta);
      default:
        return in_.U32();
    }
  }

  // A record with empty lists and a small id from the input.
  template <class Record>
  Record Fresh(std::int32_t Record::*id) {
    Record record;
    record.*id = in_.Byte();
    return record;
  }

  tagSentenceBinary FreshSentence() {
    tagSentenceBinary s;
    s.SentenceId = in_.Byte();
    mybook::ForEachStringRef(s, [&](StringRef& ref) { ref.Offset = Offset(); });
    return s;
  }

  tagBookInfo& book_;
  ByteSource& in_;
  const std::int64_t pool_start_;
  const std::int64_t image_len_;
  const std::uint64_t limit_;
};

// The string offsets of `book` in sentence order, each set to 0 in the tree.
std::vector<std::uint32_t> TakeOffsets(tagBookInfo& book) {
  std::vector<std::uint32_t> offsets;
  mybook::ForEachSentence(book, [&](tagSentenceBinary& s) {
    mybook::ForEachStringRef(s, [&](StringRef& ref) {
      const std::uint32_t offset = ref.Offset;  // packed: no reference to it
      offsets.push_back(offset);
      ref.Offset = 0;
    });
  });
  return offsets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mybook::fuzz;
  MemoryFile file(data, size);
  CMyBook book;
  if (!book.Load(file.path(), 0, nullptr)) return 0;
  const std::uint64_t pool_start = mybook::RecordRegionSize(*book.GetBook());
  Check(pool_start <= size, "the record region lies inside the image");

  ByteSource edits(data + pool_start, size - pool_start);
  Editor(book.GetBookForFriend(), &edits, static_cast<std::uint32_t>(pool_start),
         static_cast<std::uint32_t>(size),
         std::max<std::uint64_t>(kMinRegionLimit, 4 * size))
      .Run();

  const mybook::test::ScratchDir& dir = FuzzScratchDir();
  dir.Remove("book.dat");
  const std::u16string saved_path = dir.Path16("book.dat");
  book.BinToFile(mybook::test::P(saved_path));
  CMyBook saved;
  Check(saved.Load(mybook::test::P(saved_path), 0, nullptr) == 1, "the saved book loads");

  // The pool stays in place, or moves right behind a region that outgrew it.
  const std::uint64_t region = mybook::RecordRegionSize(*book.GetBook());
  const std::uint64_t growth = region > pool_start ? region - pool_start : 0;
  MyBookULong saved_len = 0;
  saved.GetBaseAddrForFriend(&saved_len);
  Check(saved_len == size + growth, "the saved file is the image and the growth");

  tagBookInfo edited = *book.GetBook();
  tagBookInfo reloaded = *saved.GetBook();
  const std::vector<std::uint32_t> before = TakeOffsets(edited);
  const std::vector<std::uint32_t> after = TakeOffsets(reloaded);
  Check(reloaded == edited, "the saved book loads to the edited tree");
  // Duplicated sentences repeat their offsets; each pair is compared once.
  std::set<std::pair<std::uint32_t, std::uint32_t>> compared;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] < pool_start) {
      Check(after[i] == before[i], "an offset in front of the pool is kept");
    } else if (compared.emplace(before[i], after[i]).second) {
      Check(StringAt(saved, after[i]) == StringAt(book, before[i]),
            "an offset into the pool resolves to the same text");
    }
  }
  return 0;
}
