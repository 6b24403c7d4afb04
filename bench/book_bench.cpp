// Each operation of the library beside the limit that bounds it: the system
// calls and memory traffic that the operation cannot avoid, measured in the
// same run, in interleaved rounds, with the allocator's defaults. The program
// ends with a table of ratios against the targets and exits non-zero when one
// is missed.
//
// The books are made by a child process, and the limits keep their bytes in
// pages of their own: building a book takes and frees large heap blocks,
// which would move glibc's dynamic mmap and trim thresholds away from where
// a host has them, and so change what the library's own allocations cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/bench_books.h"
#include "bench/ratio_reporter.h"
#include "book/MyBook.h"
#include "crypto/book_cipher.h"
#include "crypto/encrypt_image.h"
#include "platform/large_buffer.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook::bench {
namespace {

using test::P;

const unsigned char kPassword[] = "benchmark password";

// Where the disk cases write: a scratch directory on the file system of the
// system's temporary directory, and one on tmpfs.
struct Place {
  std::string label;  // "disk" or "tmpfs"
  std::string dir;
};

struct File {
  std::string path;
  std::u16string path16;
  std::size_t size = 0;
};

File FileAt(const std::string& path) { return {path, test::Path16(path), 0}; }

// A book that the setup wrote: the plain file, the encrypted one (size 0
// when not made) and its report.
struct Book {
  std::string name;
  std::uint64_t sentences = 0;
  File plain, encrypted, report;
};

// Fresh, page-aligned pages straight from the kernel, released on
// destruction.
class FreshPages {
 public:
  explicit FreshPages(std::size_t n)
      : n_(std::max<std::size_t>(n, 1)),
        p_(::mmap(nullptr, n_, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (p_ == MAP_FAILED) throw std::bad_alloc();
    // The advice the library gives its own buffers, so that a limit never
    // pays for page faults that the library avoids.
    AdviseLargeBuffer(p_, n_);
  }
  ~FreshPages() { ::munmap(p_, n_); }
  FreshPages(const FreshPages&) = delete;
  FreshPages& operator=(const FreshPages&) = delete;
  unsigned char* data() const { return static_cast<unsigned char*>(p_); }

 private:
  std::size_t n_;
  void* p_;
};

// Page-aligned pages, touched once, so that using them faults nothing.
class TouchedPages : public FreshPages {
 public:
  explicit TouchedPages(std::size_t n) : FreshPages(n) { std::memset(data(), 1, n); }
};

// What a plain Load cannot avoid: open, one read of the whole file, close.
void ReadWhole(const std::string& path, unsigned char* into, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  for (std::size_t done = 0; done < n;) {
    const ssize_t got = ::read(fd, into + done, n - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

// The bytes of a file, in pages of their own.
class Contents : public FreshPages {
 public:
  explicit Contents(const File& file) : FreshPages(file.size), size_(file.size) {
    ReadWhole(file.path, data(), size_);
  }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
};

void WriteAll(int fd, const unsigned char* bytes, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::write(fd, bytes + done, n - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
}

void WriteFile(const std::string& path, const Contents& contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  WriteAll(fd, contents.data(), contents.size());
  ::close(fd);
}

// Outside the timing: the writeback of earlier cases lands before this one,
// and the file to write is new.
void QuietDisk(benchmark::State& state, const std::string& unlink_path) {
  state.PauseTiming();
  if (!unlink_path.empty()) ::unlink(unlink_path.c_str());
  ::sync();
  state.ResumeTiming();
}

void SetBytes(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

long MinorFaults() {
  rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

long SettledFaults() {
  ::malloc_trim(0);
  return MinorFaults();
}

// The counters of a case: the page faults per iteration of its operation
// (where loads and copies differ from their limits, it is mostly there),
// and, for a limit run beside the operation, the limit's seconds and faults
// per iteration, which the reporter reads as the limit's own benchmark. The
// case starts from a heap with nothing free in it, so that what its
// allocations cost depends less on which case ran before.
class CaseCounters {
 public:
  explicit CaseCounters(benchmark::State& state)
      : state_(state), start_(SettledFaults()) {}
  ~CaseCounters() {
    if (state_.iterations() == 0) return;
    const auto per_iteration = [this](double total) {
      return total / static_cast<double>(state_.iterations());
    };
    state_.counters["faults"] =
        per_iteration(static_cast<double>(MinorFaults() - start_ - limit_faults_));
    if (!limit_ran_) return;
    state_.counters[kLimitSeconds] = per_iteration(limit_seconds_);
    state_.counters["limit_faults"] = per_iteration(static_cast<double>(limit_faults_));
  }

  // Counts from here on, as if the case started now, but from the heap as
  // it is.
  void Restart() {
    start_ = MinorFaults();
    limit_seconds_ = 0;
    limit_faults_ = 0;
    limit_ran_ = false;
  }

  // Runs one round of the limit, timed on its own.
  // REQUIRES: the operation's timing is paused.
  template <class Limit>
  void RunLimit(Limit& limit) {
    const long faults = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    limit.Run();
    limit_seconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    limit_faults_ += MinorFaults() - faults;
    limit_ran_ = true;
  }

 private:
  benchmark::State& state_;
  long start_;
  double limit_seconds_ = 0;
  long limit_faults_ = 0;
  bool limit_ran_ = false;
};

// ---- the tree ----

// Calls `f` with every sentence list of `tree`, in the file's order.
template <class F>
void ForEachList(const tagBookInfo& tree, F f) {
  for (const tagLessonInfo& lesson : tree.Lessons) {
    f(lesson.KeySentences);
    for (const tagDialogInfo& d : lesson.Dialogs) f(d.Sentences);
    f(lesson.FreeDialog);
    for (const tagReadingArticleInfo& a : lesson.ReadingArticles) {
      for (const auto& paragraph : a.Paragraphs) f(paragraph);
    }
  }
}

// A Load builds the tree that the host walks: a std::vector for every list,
// in the host's heap, with the records copied in; a copy construction copies
// one. The limits of loads and copies therefore come in two forms: with the
// tree built (what the operation cannot avoid) and without (the read or the
// image copy alone). The tree is built in the order the parse builds it,
// from records kept in pages of their own, so that nothing but its lists
// lies in the heap: it pays what the allocator makes a tree cost, its
// bookkeeping and, where it returned the last tree's pages to the system,
// their faults, in the state a Load meets.
class TreeShape {
 public:
  explicit TreeShape(const tagBookInfo& tree) {
    std::size_t sentences = 0;
    ForEachList(tree, [&](const std::vector<tagSentenceBinary>& list) {
      sentences += list.size();
    });
    pages_.emplace(sentences * sizeof(tagSentenceBinary));
    records_ = new (pages_->data()) tagSentenceBinary[sentences];
    tagSentenceBinary* next = records_;
    ForEachList(tree, [&](const std::vector<tagSentenceBinary>& list) {
      next = std::copy(list.begin(), list.end(), next);
    });
    for (const tagLessonInfo& lesson : tree.Lessons) {
      counts_.push_back(static_cast<std::uint32_t>(lesson.KeySentences.size()));
      counts_.push_back(static_cast<std::uint32_t>(lesson.Dialogs.size()));
      for (const tagDialogInfo& d : lesson.Dialogs) {
        counts_.push_back(static_cast<std::uint32_t>(d.Sentences.size()));
      }
      counts_.push_back(static_cast<std::uint32_t>(lesson.FreeDialog.size()));
      counts_.push_back(static_cast<std::uint32_t>(lesson.ReadingArticles.size()));
      for (const tagReadingArticleInfo& a : lesson.ReadingArticles) {
        counts_.push_back(static_cast<std::uint32_t>(a.Paragraphs.size()));
        for (const auto& paragraph : a.Paragraphs) {
          counts_.push_back(static_cast<std::uint32_t>(paragraph.size()));
        }
      }
    }
    lessons_ = tree.Lessons.size();
  }

  // A tree of this shape and these records, its lists allocated in the
  // parse's order.
  void BuildInto(tagBookInfo* tree) const {
    const std::uint32_t* count = counts_.data();
    const tagSentenceBinary* record = records_;
    auto fill = [&](std::vector<tagSentenceBinary>& list) {
      list.assign(record, record + *count);
      record += *count++;
    };
    tree->Lessons.reserve(lessons_);
    for (std::size_t l = 0; l < lessons_; ++l) {
      tagLessonInfo& lesson = tree->Lessons.emplace_back();
      fill(lesson.KeySentences);
      lesson.Dialogs.reserve(*count);
      for (std::uint32_t d = *count++; d > 0; --d) fill(lesson.Dialogs.emplace_back().Sentences);
      fill(lesson.FreeDialog);
      lesson.ReadingArticles.reserve(*count);
      for (std::uint32_t a = *count++; a > 0; --a) {
        auto& paragraphs = lesson.ReadingArticles.emplace_back().Paragraphs;
        paragraphs.reserve(*count);
        for (std::uint32_t p = *count++; p > 0; --p) fill(paragraphs.emplace_back());
      }
    }
  }

 private:
  std::optional<FreshPages> pages_;
  tagSentenceBinary* records_ = nullptr;
  std::vector<std::uint32_t> counts_;
  std::size_t lessons_ = 0;
};

// How a limit builds its tree: not at all, as a Load builds one (from the
// shape, nothing else of the book in the heap), or as a copy construction
// does (a copy of a tree held in the heap, the source of the copy).
enum class Tree { kNone, kLoaded, kCopied };

// Trees of a book's shape, built in the timing and freed outside it.
class TreeCopies {
 public:
  TreeCopies(const Book* b, Tree how) {
    if (how == Tree::kNone) return;
    CMyBook book;
    book.Load(P(b->plain.path16), 0, nullptr);
    if (how == Tree::kLoaded) {
      shape_.emplace(*book.GetBook());
    } else {
      held_.emplace(std::move(*book.GetBookForFriend()));
    }
  }
  bool builds() const { return shape_ || held_; }
  void Build() {
    if (shape_) shape_->BuildInto(&tree_.emplace());
    if (held_) tree_.emplace(*held_);
  }
  // Frees the tree as Unload frees one.
  void Release() { tree_.reset(); }

 private:
  std::optional<TreeShape> shape_;
  std::optional<tagBookInfo> held_;
  std::optional<tagBookInfo> tree_;
};

// ---- Load ----

// A reused object has loaded the book before, a few times: the heap takes
// that long to settle into the steady state of a host that loads book
// after book.
constexpr int kWarmUpLoads = 3;

void WarmUp(CMyBook& book, const File& file, int encrypted) {
  for (int i = 0; i < kWarmUpLoads; ++i) {
    book.Load(P(file.path16), encrypted, kPassword);
    book.Unload();
  }
}

// The limits, each one round at a time: Run what the operation cannot
// avoid, in the timing; Release what it took, outside it.

// A reused object reads a plain file into the buffer of the image it held,
// which the read overwrites: open, one read into touched pages, close; then
// the tree.
class ReadLimitRound {
 public:
  ReadLimitRound(const Book* b, Tree tree) : b_(b), buffer_(b->plain.size), trees_(b, tree) {}
  void Run() {
    ReadWhole(b_->plain.path, buffer_.data(), b_->plain.size);
    trees_.Build();
    benchmark::ClobberMemory();
  }
  // Whether Run takes anything that Release gives back.
  bool takes() const { return trees_.builds(); }
  void Release() { trees_.Release(); }

 private:
  const Book* b_;
  TouchedPages buffer_;
  TreeCopies trees_;
};

// A new object reads into fresh pages.
class ReadFreshLimitRound {
 public:
  ReadFreshLimitRound(const Book* b, Tree tree) : b_(b), trees_(b, tree) {}
  void Run() {
    buffer_.emplace(b_->plain.size);
    ReadWhole(b_->plain.path, buffer_->data(), b_->plain.size);
    trees_.Build();
    benchmark::ClobberMemory();
  }
  bool takes() const { return true; }
  void Release() {
    buffer_.reset();
    trees_.Release();
  }

 private:
  const Book* b_;
  std::optional<FreshPages> buffer_;
  TreeCopies trees_;
};

// A copy copies the tree and the image, into fresh pages.
class CopyFreshLimitRound {
 public:
  CopyFreshLimitRound(const Book* b, Tree tree) : image_(b->plain), trees_(b, tree) {}
  void Run() {
    trees_.Build();
    copy_.emplace(image_.size());
    std::memcpy(copy_->data(), image_.data(), image_.size());
    benchmark::ClobberMemory();
  }
  bool takes() const { return true; }
  void Release() {
    copy_.reset();
    trees_.Release();
  }

 private:
  Contents image_;
  std::optional<FreshPages> copy_;
  TreeCopies trees_;
};

// A limit alone, without the tree: the read or the image copy.
template <class Round>
void LimitAlone(benchmark::State& state, const Book* b) {
  Round round(b, Tree::kNone);
  const CaseCounters counters(state);
  for (auto _ : state) {
    round.Run();
    if (!round.takes()) continue;
    state.PauseTiming();
    round.Release();
    state.ResumeTiming();
  }
  SetBytes(state, b->plain.size);
}

// The loads and the copy run their limit with the tree beside them, one
// round of each in every iteration: with glibc's defaults, whether a tree's
// pages fault depends on the state the heap is in, which depends on
// everything the process did before, and in one loop the operation and its
// limit meet the same states. The limit goes first in every other
// iteration, so that each meets the heap as the other leaves it as often as
// it meets it as it leaves it itself. A round of each runs untimed before
// the first: the case starts from a trimmed heap, whose first tree faults
// every page in, and would do so for the operation alone. `op` is timed;
// `release` gives back what it took; `settle`, where given, runs untimed
// before each round of either.
struct NoSettle {
  void operator()() const {}
};

template <class Limit, class Op, class Release, class Settle = NoSettle>
void RunBesideLimit(benchmark::State& state, Limit& limit, Op op, Release release,
                    Settle settle = {}) {
  constexpr bool settles = !std::is_same_v<Settle, NoSettle>;
  CaseCounters counters(state);
  const auto run_limit = [&] {
    settle();
    counters.RunLimit(limit);
    limit.Release();
  };
  settle();
  op();
  release();
  run_limit();
  counters.Restart();
  bool limit_first = false;
  for (auto _ : state) {
    if (limit_first || settles) {
      state.PauseTiming();
      if (limit_first) run_limit();
      settle();
      state.ResumeTiming();
    }
    op();
    state.PauseTiming();
    release();
    if (!limit_first) run_limit();
    state.ResumeTiming();
    limit_first = !limit_first;
  }
}

// A reused object, warmed up, loads `file` beside the limit made of
// `limit_args` after the warm-up.
template <class Limit, class... LimitArgs>
void LoadReusedBesideLimit(benchmark::State& state, const File& file, int encrypted,
                           LimitArgs&&... limit_args) {
  CMyBook book;
  WarmUp(book, file, encrypted);
  Limit limit(std::forward<LimitArgs>(limit_args)...);
  RunBesideLimit(
      state, limit,
      [&] {
        if (!book.Load(P(file.path16), encrypted, kPassword)) state.SkipWithError("load failed");
      },
      [&] { book.Unload(); });
  SetBytes(state, file.size);
}

void Load(benchmark::State& state, const Book* b) {
  LoadReusedBesideLimit<ReadLimitRound>(state, b->plain, 0, b, Tree::kLoaded);
}

void LoadNew(benchmark::State& state, const Book* b) {
  ReadFreshLimitRound limit(b, Tree::kLoaded);
  std::optional<CMyBook> book;
  RunBesideLimit(
      state, limit,
      [&] {
        if (!book.emplace().Load(P(b->plain.path16), 0, nullptr)) {
          state.SkipWithError("load failed");
        }
      },
      [&] { book.reset(); });
  SetBytes(state, b->plain.size);
}

// Loads of the 1 MB book from kCopies files into kCopies objects in turn,
// so that neither its bytes nor its buffers are in the processor's caches,
// as they cannot be for the large books: the cost per byte of the books then
// compares the work, not the cache.
constexpr int kCopies = 64;

std::vector<File> CopiesOf(const Book& b) {
  const Contents bytes(b.plain);
  std::vector<File> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(FileAt(b.plain.path + "." + std::to_string(i)));
    WriteFile(copies.back().path, bytes);
  }
  return copies;
}

void LoadInTurn(benchmark::State& state, const Book* b) {
  const std::vector<File> copies = CopiesOf(*b);
  std::vector<CMyBook> books(kCopies);
  for (int i = 0; i < kCopies; ++i) WarmUp(books[i], copies[i], 0);
  const CaseCounters counters(state);
  int next = 0;
  for (auto _ : state) {
    if (!books[next].Load(P(copies[next].path16), 0, nullptr)) {
      state.SkipWithError("load failed");
    }
    state.PauseTiming();
    books[next].Unload();
    next = (next + 1) % kCopies;
    state.ResumeTiming();
  }
  SetBytes(state, b->plain.size);
}

// ---- copy construction ----

void Copy(benchmark::State& state, const Book* b) {
  CMyBook book;
  book.Load(P(b->plain.path16), 0, nullptr);
  CopyFreshLimitRound limit(b, Tree::kCopied);
  std::optional<CMyBook> copy;
  RunBesideLimit(
      state, limit, [&] { benchmark::DoNotOptimize(&copy.emplace(book)); },
      [&] { copy.reset(); });
  SetBytes(state, b->plain.size);
}

// ---- encrypted Load ----

// The wipe of the image held (one memset of its buffer), then the cipher
// alone, in one call over the whole ciphertext, into that buffer. It runs
// beside the encrypted Load: the cipher's speed moves with the machine.
class DecryptLimitRound {
 public:
  explicit DecryptLimitRound(const Book* b)
      : cipher_(b->encrypted), plain_(cipher_.size() + 8) {}
  void Run() {
    std::memset(plain_.data(), 0, cipher_.size());
    CipherContext ctx = NewCipherContext();
    StartBookCipher(ctx.get(), kPassword, 0);
    int n = 0, last = 0;
    EVP_DecryptUpdate(ctx.get(), plain_.data(), &n, cipher_.data(),
                      static_cast<int>(cipher_.size()));
    EVP_DecryptFinal_ex(ctx.get(), plain_.data() + n, &last);
    benchmark::DoNotOptimize(plain_.data());
  }
  void Release() {}

 private:
  Contents cipher_;
  TouchedPages plain_;
};

void LoadEncrypted(benchmark::State& state, const Book* b) {
  LoadReusedBesideLimit<DecryptLimitRound>(state, b->encrypted, 1, b);
}

// ---- the report ----

// Formatting alone: the report goes to /dev/null.
void Format(benchmark::State& state, const Book* b) {
  CMyBook book;
  book.Load(P(b->plain.path16), 0, nullptr);
  const CaseCounters counters(state);
  const std::u16string null_device = u"/dev/null";
  for (auto _ : state) book.Dump(P(null_device));
  SetBytes(state, b->plain.size);
}

void FormatLimit(benchmark::State& state, const Book* b) {
  const Contents report(b->report);
  const TouchedPages into(report.size());
  for (auto _ : state) {
    std::memcpy(into.data(), report.data(), report.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, report.size());
}

// The writes run beside their limits too: with caches and the file
// system's state shared, a limit measured in its own case meets another
// machine than its operation. Before each round of either, the files they
// make anew are removed and everything written is synced, so that neither
// meets the other's writeback.

// Dump's limit: write() of the report's bytes to a new file.
class WriteLimitRound {
 public:
  WriteLimitRound(const Book* b, const Place* place)
      : report_(b->report), path_(place->dir + "/limit." + b->name + ".txt") {}
  const std::string& path() const { return path_; }
  void Run() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    WriteAll(fd, report_.data(), report_.size());
    ::close(fd);
  }
  void Release() {}

 private:
  Contents report_;
  std::string path_;
};

void Dump(benchmark::State& state, const Book* b, const Place* place) {
  CMyBook book;
  book.Load(P(b->plain.path16), 0, nullptr);
  WriteLimitRound limit(b, place);
  const std::string out = place->dir + "/" + b->name + ".txt";
  const std::u16string out16 = test::Path16(out);
  RunBesideLimit(
      state, limit, [&] { book.Dump(P(out16)); }, [] {},
      [&] {
        ::unlink(out.c_str());
        ::unlink(limit.path().c_str());
        ::sync();
      });
  SetBytes(state, b->plain.size);
}

void DumpInTurn(benchmark::State& state, const Book* b, const Place* place) {
  const std::vector<File> copies = CopiesOf(*b);
  std::vector<CMyBook> books(kCopies);
  for (int i = 0; i < kCopies; ++i) books[i].Load(P(copies[i].path16), 0, nullptr);
  const std::string out = place->dir + "/" + b->name + ".turn.txt";
  const std::u16string out16 = test::Path16(out);
  int next = 0;
  for (auto _ : state) {
    QuietDisk(state, out);
    books[next].Dump(P(out16));
    next = (next + 1) % kCopies;
  }
  SetBytes(state, b->plain.size);
}

// ---- BinToFile ----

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

// ---- the books ----

std::size_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The books of 40, 2000 and 7400 lessons (about 1, 54 and 200 MB), the first
// two also encrypted, and the report of each, made by a child process.
std::vector<Book> MakeBooks(const Place& disk, const Place& tmpfs) {
  const struct {
    const char* name;
    int lessons;
    bool encrypt;
  } specs[] = {{"1MB", 40, true}, {"54MB", 2000, true}, {"200MB", 7400, false}};
  std::vector<Book> books;
  for (const auto& spec : specs) {
    Book b;
    b.name = spec.name;
    b.plain = FileAt(disk.dir + "/" + b.name + ".dat");
    b.encrypted = FileAt(b.plain.path + ".enc");
    b.report = FileAt(tmpfs.dir + "/" + b.name + ".report");
    books.push_back(b);
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    for (std::size_t i = 0; i < books.size(); ++i) {
      const BenchBook made = MakeBenchBook(books[i].name, specs[i].lessons, disk.dir);
      if (specs[i].encrypt) {
        test::WriteFileBytes(books[i].encrypted.path, EncryptImage(made.image, kPassword));
      }
      CMyBook book;
      book.Load(P(made.path16), 0, nullptr);
      book.Dump(P(books[i].report.path16));
      ::dprintf(pipe_fds[1], "%llu\n", static_cast<unsigned long long>(made.sentences));
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::FILE* from_child = ::fdopen(pipe_fds[0], "r");
  for (Book& b : books) {
    unsigned long long sentences = 0;
    if (std::fscanf(from_child, "%llu", &sentences) != 1) throw std::runtime_error("setup failed");
    b.sentences = sentences;
    b.plain.size = SizeOf(b.plain.path);
    b.encrypted.size = SizeOf(b.encrypted.path);
    b.report.size = SizeOf(b.report.path);
  }
  std::fclose(from_child);
  int status = 0;
  ::waitpid(child, &status, 0);
  return books;
}

// ---- peak resident memory, in a process of its own ----

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
  }
  return -1;
}

// The child's side: the growth of the resident set over a Load into a new
// object, and then over a copy of its tree alone, in bytes.
int PrintPeakResident(const char* path, bool encrypted) {
  std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from now
  const long before = StatusKiB("VmRSS:");
  CMyBook book;
  if (!book.Load(P(test::Path16(path)), encrypted ? 1 : 0, kPassword)) return 1;
  const long load_peak = StatusKiB("VmHWM:") - before;
  const long before_tree = StatusKiB("VmRSS:");
  const tagBookInfo tree = *book.GetBook();
  benchmark::DoNotOptimize(&tree);
  std::printf("%ld %ld\n", load_peak * 1024, (StatusKiB("VmRSS:") - before_tree) * 1024);
  return 0;
}

struct Resident {
  double load_peak = -1;  // bytes
  double tree = -1;
};

Resident PeakResident(const std::string& path, bool encrypted) {
  Resident r;
  char self[PATH_MAX] = {};
  if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return r;
  const std::string command = std::string(self) + " --peak-resident " + path +
                              (encrypted ? " 1" : " 0");
  std::FILE* child = ::popen(command.c_str(), "r");
  if (!child) return r;
  if (std::fscanf(child, "%lf %lf", &r.load_peak, &r.tree) != 2) r = Resident();
  if (::pclose(child) != 0) r = Resident();
  return r;
}

// ---- the run ----

template <class... Args>
void Register(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(benchmark::kMillisecond);
}

// Google Benchmark's flags that make the rounds: every benchmark once per
// round in a new random order, seven rounds, medians reported. Arguments
// given on the command line come later and win.
std::vector<char*> WithRounds(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=7";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char min_time[] = "--benchmark_min_time=0.2";
  std::vector<char*> args{argv[0], repetitions, interleave, min_time};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return args;
}

}  // namespace
}  // namespace mybook::bench

int main(int argc, char** argv) {
  using namespace mybook::bench;
  if (argc == 4 && std::strcmp(argv[1], "--peak-resident") == 0) {
    return PrintPeakResident(argv[2], std::strcmp(argv[3], "1") == 0);
  }
  std::vector<char*> args = WithRounds(argc, argv);
  int args_count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&args_count, args.data());

  const mybook::test::ScratchDir disk_dir("bench");
  const mybook::test::ScratchDir tmpfs_dir("bench", "/dev/shm");
  const Place disk{"disk", disk_dir.path()};
  const Place tmpfs{"tmpfs", tmpfs_dir.path()};
  const std::vector<Book> books = MakeBooks(disk, tmpfs);
  const Book& small = books[0];
  const Book& large = books[1];
  const Book& huge = books[2];
  std::printf("books: ");
  for (const Book& b : books) {
    std::printf("%s = %.2f MB, %llu sentences, report %.1f MB; ", b.name.c_str(),
                b.plain.size / 1e6, static_cast<unsigned long long>(b.sentences),
                b.report.size / 1e6);
  }
  std::printf("\ndisk cases: %s (%s) and %s (%s)\n", disk.dir.c_str(),
              FileSystemOf(disk.dir).c_str(), tmpfs.dir.c_str(),
              FileSystemOf(tmpfs.dir).c_str());

  RatioReporter reporter;
  for (const Book* b : {&small, &large}) {
    const std::string n = "/" + b->name;
    Register("Load" + n, Load, b);
    reporter.PairLimit("Load" + n, "ReadTreeLimit" + n);
    Register("ReadLimit" + n, LimitAlone<ReadLimitRound>, b);
    Register("LoadNew" + n, LoadNew, b);
    reporter.PairLimit("LoadNew" + n, "ReadFreshTreeLimit" + n);
    Register("ReadFreshLimit" + n, LimitAlone<ReadFreshLimitRound>, b);
    Register("Copy" + n, Copy, b);
    reporter.PairLimit("Copy" + n, "CopyFreshTreeLimit" + n);
    Register("CopyFreshLimit" + n, LimitAlone<CopyFreshLimitRound>, b);
    Register("LoadEncrypted" + n, LoadEncrypted, b);
    reporter.PairLimit("LoadEncrypted" + n, "DecryptLimit" + n);
    Register("Format" + n, Format, b);
    Register("FormatLimit" + n, FormatLimit, b);
    for (const Place* place : {&disk, &tmpfs}) {
      const std::string where = n + "/" + place->label;
      Register("Dump" + where, Dump, b, place);
      reporter.PairLimit("Dump" + where, "WriteLimit" + where);
      Register("BinToFile" + where, SaveBook, b, place, false);
      reporter.PairLimit("BinToFile" + where, "DurableWriteTreeLimit" + where);
      Register("DurableWriteLimit" + where, DurableWriteLimit, b, place);
    }
    Register("BinToFileGrowth" + n + "/disk", SaveBook, b, &disk, true);
    reporter.PairLimit("BinToFileGrowth" + n + "/disk",
                       "DurableWriteTreeLimit" + n + "/disk, beside the growth");
  }
  Register("Load/200MB", Load, &huge);
  reporter.PairLimit("Load/200MB", "ReadTreeLimit/200MB");
  Register("ReadLimit/200MB", LimitAlone<ReadLimitRound>, &huge);
  Register("Dump/200MB/disk", Dump, &huge, &disk);
  reporter.PairLimit("Dump/200MB/disk", "WriteLimit/200MB/disk");
  Register("LoadInTurn/1MB", LoadInTurn, &small);
  Register("DumpInTurn/1MB/disk", DumpInTurn, &small, &disk);

  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<Target> targets;
  for (const Book* b : {&large, &small}) {
    const std::string n = "/" + b->name;
    const std::string in = " (" + b->name + ")";
    // The small book's report fits in the processor's caches, where its
    // limit, a memcpy, runs several times faster than from memory; no
    // formatter that looks at every unit comes near it, so it has no target.
    const double format_target = b == &small ? 0 : 1.2;
    targets.insert(targets.end(), {
        {"plain Load, reused object" + in, "Load" + n, "ReadTreeLimit" + n, 1.3},
        {"plain Load, new object" + in, "LoadNew" + n, "ReadFreshTreeLimit" + n, 1.2},
        {"copy construction" + in, "Copy" + n, "CopyFreshTreeLimit" + n, 1.2},
        {"encrypted Load" + in, "LoadEncrypted" + n, "DecryptLimit" + n, 1.05},
        {"formatting alone, to /dev/null" + in, "Format" + n, "FormatLimit" + n, format_target},
        {"Dump, disk" + in, "Dump" + n + "/disk", "WriteLimit" + n + "/disk", 1.6},
        {"Dump, tmpfs" + in, "Dump" + n + "/tmpfs", "WriteLimit" + n + "/tmpfs", 1.6},
        {"BinToFile, disk" + in, "BinToFile" + n + "/disk", "DurableWriteTreeLimit" + n + "/disk",
         1.1},
        {"BinToFile, tmpfs" + in, "BinToFile" + n + "/tmpfs",
         "DurableWriteTreeLimit" + n + "/tmpfs", 1.1},
        {"BinToFile, pool moved, disk" + in, "BinToFileGrowth" + n + "/disk",
         "DurableWriteTreeLimit" + n + "/disk, beside the growth", 1.1},
    });
  }
  bool met = reporter.PrintTargets(targets);

  // The same against the read, the image copy or the write alone: the
  // tree's share.
  std::vector<Target> alone;
  for (const Book* b : {&large, &small, &huge}) {
    const std::string n = "/" + b->name;
    const std::string in = " (" + b->name + ")";
    alone.insert(alone.end(), {
        {"plain Load, reused object" + in, "Load" + n, "ReadLimit" + n, 0},
        {"the read and the tree" + in, "ReadTreeLimit" + n, "ReadLimit" + n, 0},
        {"plain Load, new object" + in, "LoadNew" + n, "ReadFreshLimit" + n, 0},
        {"copy construction" + in, "Copy" + n, "CopyFreshLimit" + n, 0},
    });
    if (b == &huge) continue;
    for (const char* where : {"/disk", "/tmpfs"}) {
      alone.insert(alone.end(), {
          {"BinToFile, " + std::string(where + 1) + in, "BinToFile" + n + where,
           "DurableWriteLimit" + n + where, 0},
          {"the tree read and the write, " + std::string(where + 1) + in,
           "DurableWriteTreeLimit" + n + where, "DurableWriteLimit" + n + where, 0},
      });
    }
    alone.push_back({"BinToFile, pool moved, disk" + in, "BinToFileGrowth" + n + "/disk",
                     "DurableWriteLimit" + n + "/disk", 0});
  }
  std::printf("\nWithout the tree in the limit:\n");
  reporter.PrintTargets(alone);

  // Cost per byte across the sizes; the 1 MB book measured in turn, from
  // cold caches. The ratio is the dearest size's cost per byte over the
  // cheapest one's.
  const std::vector<Flatness> flat = {
      {"plain Load", {{"LoadInTurn/1MB", small.plain.size},
                      {"Load/54MB", large.plain.size},
                      {"Load/200MB", huge.plain.size}}, 1.2},
      // The limit of the large loads: where it grows with the size, the
      // allocator's faults for a larger tree do.
      {"the read and the tree (limit)", {{"ReadTreeLimit/54MB", large.plain.size},
                                         {"ReadTreeLimit/200MB", huge.plain.size}}, 0},
      {"Dump, disk", {{"DumpInTurn/1MB/disk", small.plain.size},
                      {"Dump/54MB/disk", large.plain.size},
                      {"Dump/200MB/disk", huge.plain.size}}, 1.2},
  };
  met = reporter.PrintFlatness(flat) && met;

  // Peak resident memory over a Load of the 54 MB book into a new object.
  // Beyond its tree, a plain Load touches one buffer of the file's size, an
  // encrypted one two (the ciphertext and the image).
  std::printf("\n| peak resident memory of a Load into a new object (54MB) | peak | x file "
              "| tree | (peak - tree) / file | target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  const struct {
    const char* what;
    const std::string& path;
    bool encrypted;
    double file_size;
    double at_most;
  } peaks[] = {
      {"plain", large.plain.path, false, static_cast<double>(large.plain.size), 1.1},
      {"encrypted", large.encrypted.path, true, static_cast<double>(large.encrypted.size),
       2.1},
  };
  for (const auto& p : peaks) {
    const Resident r = PeakResident(p.path, p.encrypted);
    const double buffers = (r.load_peak - r.tree) / p.file_size;
    const bool ok = r.load_peak > 0 && buffers <= p.at_most;
    met = met && ok;
    std::printf("| %s | %.1f MB | %.2f | %.1f MB | %.2f | %s %.2f |\n", p.what,
                r.load_peak / 1e6, r.load_peak / p.file_size, r.tree / 1e6, buffers,
                ok ? "<=" : "MISSED >", p.at_most);
  }
  benchmark::Shutdown();
  return met ? 0 : 1;
}
