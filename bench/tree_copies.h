// Trees of a benchmark book's shape for the limits of loads, copies and
// saves: built as a Load or a copy construction builds one, from records
// kept outside the heap, and freed outside the timing.
#ifndef MYBOOK_BENCH_TREE_COPIES_H_
#define MYBOOK_BENCH_TREE_COPIES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "bench/beside_limit.h"
#include "book/MyBook.h"

namespace mybook::bench {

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

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_TREE_COPIES_H_
