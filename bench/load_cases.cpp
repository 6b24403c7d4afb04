// The loads: of a reused object, of a new one, of the 1 MB book in turn,
// and of an encrypted book, each beside its limit.
#include "bench/book_cases.h"

#include <openssl/evp.h>

#include <cstring>
#include <optional>
#include <vector>

#include "bench/tree_copies.h"
#include "crypto/book_cipher.h"

namespace mybook::bench {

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

// Unload's limit: a tree of the book's shape, built as a Load builds it,
// freed. What Unload has beyond it is the wipe of the tree's titles.
class FreeTreeLimitRound {
 public:
  explicit FreeTreeLimitRound(const Book* b) : trees_(b, Tree::kLoaded) { trees_.Build(); }
  void Run() { trees_.Release(); }
  void Release() { trees_.Build(); }

 private:
  TreeCopies trees_;
};

void Unload(benchmark::State& state, const Book* b) {
  CMyBook book;
  WarmUp(book, b->plain, 0);
  if (!book.Load(P(b->plain.path16), 0, nullptr)) state.SkipWithError("load failed");
  FreeTreeLimitRound limit(b);
  RunBesideLimit(
      state, limit, [&] { book.Unload(); },
      [&] {
        if (!book.Load(P(b->plain.path16), 0, nullptr)) state.SkipWithError("load failed");
      });
  SetBytes(state, b->plain.size);
}

// Loads of the 1 MB book from kCopies files into kCopies objects in turn.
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


void ReadLimit(benchmark::State& state, const Book* b) {
  LimitAlone<ReadLimitRound>(state, b);
}

void ReadFreshLimit(benchmark::State& state, const Book* b) {
  LimitAlone<ReadFreshLimitRound>(state, b);
}

}  // namespace mybook::bench
