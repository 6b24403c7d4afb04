// The report: formatting alone (to /dev/null) beside a copy of the report's
// bytes, Dump beside one write() of them, and Dump of the 1 MB book in turn.
#include "bench/book_cases.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/MyBook.h"

namespace mybook::bench {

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


}  // namespace mybook::bench
