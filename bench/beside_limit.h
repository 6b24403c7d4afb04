// What every case of book_bench is made of: the books and files it works
// on, pages of their own for a limit's bytes, the counters of a case, and
// the running of an operation beside its limit in interleaved rounds, from
// which the reporter takes the ratios.
#ifndef MYBOOK_BENCH_BESIDE_LIMIT_H_
#define MYBOOK_BENCH_BESIDE_LIMIT_H_

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/large_buffer.h"
#include "testing/text.h"

namespace mybook::bench {

using test::P;

inline constexpr unsigned char kPassword[] = "benchmark password";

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

File FileAt(const std::string& path);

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
void ReadWhole(const std::string& path, unsigned char* into, std::size_t n);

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

void WriteAll(int fd, const unsigned char* bytes, std::size_t n);

void WriteFile(const std::string& path, const Contents& contents);

// Outside the timing: the writeback of earlier cases lands before this one,
// and the file to write is new.
void QuietDisk(benchmark::State& state, const std::string& unlink_path);

void SetBytes(benchmark::State& state, std::size_t n);

long MinorFaults();

long SettledFaults();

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

// The 1 MB book in kCopies files, for loads and reports of kCopies objects
// in turn, so that neither its bytes nor its buffers are in the processor's
// caches, as they cannot be for the large books: the cost per byte of the
// books then compares the work, not the cache.
inline constexpr int kCopies = 64;

std::vector<File> CopiesOf(const Book& b);

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_BESIDE_LIMIT_H_
