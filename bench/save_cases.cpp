// BinToFile beside a durable replacement of a file by the book's bytes, with
// the tree read and without it, and with the pool moved behind a longer
// record region.
#include "bench/book_cases.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/tree_copies.h"
#include "testing/text.h"

namespace mybook::bench {

// BinToFile's limit: a durable replacement of a file by the book's bytes,
// a temporary file beside it, written, fsynced, renamed over it, and the
// directory fsynced. A save makes the file's record region from the tree,
// and most of that region is its sentence records, so the limit comes in
// two forms, as a Load's does: with the tree (its lists read first, from a
// tree of the book's shape held in the heap, into a buffer) and without
// (the write alone).
class DurableWriteLimitRound {
 public:
  DurableWriteLimitRound(const Book* b, const Place* place, const std::string& name,
                         Tree tree)
      : image_(b->plain), dir_(place->dir), path_(place->dir + "/" + name),
        temp_(path_ + ".tmp") {
    WriteFile(path_, image_);
    if (tree == Tree::kNone) return;
    CMyBook book;
    book.Load(P(b->plain.path16), 0, nullptr);
    tree_.emplace(std::move(*book.GetBookForFriend()));
    std::size_t bytes = 0;
    ForEachList(*tree_, [&](const std::vector<tagSentenceBinary>& list) {
      bytes += list.size() * sizeof(tagSentenceBinary);
    });
    records_.emplace(bytes);
  }
  void Run() {
    if (tree_) ReadTree();
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    WriteAll(fd, image_.data(), image_.size());
    ::fsync(fd);
    ::close(fd);
    ::rename(temp_.c_str(), path_.c_str());
    const int dir = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  void Release() {}

 private:
  void ReadTree() {
    unsigned char* at = records_->data();
    ForEachList(*tree_, [&](const std::vector<tagSentenceBinary>& list) {
      const std::size_t n = list.size() * sizeof(tagSentenceBinary);
      std::memcpy(at, list.data(), n);
      at += n;
    });
    benchmark::ClobberMemory();
  }

  Contents image_;
  std::string dir_;
  std::string path_;
  std::string temp_;
  std::optional<tagBookInfo> tree_;
  std::optional<TouchedPages> records_;
};

// The write alone.
void DurableWriteLimit(benchmark::State& state, const Book* b, const Place* place) {
  DurableWriteLimitRound round(b, place, "limit." + b->name + ".dat", Tree::kNone);
  const CaseCounters counters(state);
  for (auto _ : state) {
    QuietDisk(state, "");
    round.Run();
  }
  SetBytes(state, b->plain.size);
}

void SaveBook(benchmark::State& state, const Book* b, const Place* place,
              bool grow) {
  CMyBook book;
  book.Load(P(b->plain.path16), 0, nullptr);
  if (grow) {  // one more sentence: the pool moves behind the longer region
    tagLessonInfo& first = book.GetBookForFriend()->Lessons.front();
    first.KeySentences.push_back(first.KeySentences.front());
  }
  const std::string name = b->name + (grow ? ".grown" : ".saved");
  DurableWriteLimitRound limit(b, place, "limit." + name, Tree::kCopied);
  const std::string out = place->dir + "/" + name;
  WriteFile(out, Contents(b->plain));
  const std::u16string out16 = test::Path16(out);
  RunBesideLimit(
      state, limit, [&] { book.BinToFile(P(out16)); }, [] {}, [] { ::sync(); });
  SetBytes(state, b->plain.size);
}


}  // namespace mybook::bench
