// Copy construction of a loaded book, beside the copy of its tree and image
// into fresh pages.
#include "bench/book_cases.h"

#include <cstring>
#include <optional>

#include "bench/tree_copies.h"

namespace mybook::bench {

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


void CopyFreshLimit(benchmark::State& state, const Book* b) {
  LimitAlone<CopyFreshLimitRound>(state, b);
}

}  // namespace mybook::bench
