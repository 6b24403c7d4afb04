// The layout runs in rounds: place, encode, verify each reference against
// the encoded image, move the failures behind the pool. A moved reference
// never fails again (the pool does not change under it), so every round
// settles at least one reference for good, and a bounded number of rounds
// settles them all (see Settle).
#include "content/pool_layout.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content/book_error.h"
#include "image/book_builder.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace mybook::content {

namespace {

// The rounds after which references into the record region stop keeping
// their offsets (see Settle).
constexpr std::size_t kRegionRounds = 3;

// A text as UTF-16LE bytes, without its NUL.
struct TextBytes {
  const unsigned char* bytes;
  std::uint32_t units;

  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes), 2 * static_cast<std::size_t>(units)};
  }
};

// Whether the `length` bytes at `image` hold `text` and its NUL at `offset`.
bool HoldsString(const unsigned char* image, std::uint64_t length,
                 std::uint64_t offset, TextBytes text) {
  const std::uint64_t end = offset + 2 * (static_cast<std::uint64_t>(text.units) + 1);
  if (end > length) return false;
  const unsigned char* p = image + offset;
  // An empty text may have no bytes to point at.
  return (text.units == 0 ||
          std::memcmp(p, text.bytes, 2 * static_cast<std::size_t>(text.units)) == 0) &&
         LoadLE16(p + 2 * static_cast<std::size_t>(text.units)) == 0;
}

// Whether `pool` holds `text` and its NUL at `at`.
bool HoldsUnits(const std::vector<unsigned char>& pool, std::uint64_t at,
                std::u16string_view text) {
  if (at + 2 * (static_cast<std::uint64_t>(text.size()) + 1) > pool.size()) return false;
  const unsigned char* p = pool.data() + at;
  for (const char16_t unit : text) {
    if (LoadLE16(p) != unit) return false;
    p += 2;
  }
  return LoadLE16(p) == 0;
}

template <class Fn>
void ForEachRef(tagBookInfo& tree, Fn&& fn) {
  std::size_t i = 0;
  ForEachSentence(tree, [&](tagSentenceBinary& s) {
    ForEachStringRef(s, [&](StringRef& ref) { fn(i++, ref); });
  });
}

}  // namespace

void PoolStrings::AppendUnits(std::u16string_view text, std::vector<unsigned char>* out) {
  std::size_t at = out->size();
  out->resize(at + 2 * text.size());
  for (const char16_t unit : text) {
    StoreLE16(out->data() + at, unit);
    at += 2;
  }
}

std::uint32_t PoolStrings::Add(std::u16string_view text, bool has_offset,
                               std::uint32_t offset) {
  if (entries_.size() >= UINT32_MAX) throw BookError("too many strings for a book");
  Entry e{has_offset ? offset : 0, 0, static_cast<std::uint32_t>(text.size()),
          has_offset, false};
  if (has_offset) {
    if (pool_.empty()) base_ = offset;
    const std::uint64_t end = base_ + static_cast<std::uint64_t>(pool_.size());
    if (offset >= end) {
      if (offset - end <= kMaxPoolGap) {
        if (offset > end) gaps_.push_back({static_cast<std::uint32_t>(end), offset});
        pool_.resize(offset - base_, 0);
        AppendUnits(text, &pool_);
        pool_.insert(pool_.end(), 2, 0);
        e.in_pool = true;
      } else {
        ascending_ = false;  // the offsets before it would have to be known
      }
    } else if (offset < base_) {
      below_.push_back(offset);
    } else {
      // Inside pool_: at a string, inside one, or in a gap between two,
      // where ascending placement would have put this text.
      auto gap = std::upper_bound(gaps_.begin(), gaps_.end(), offset,
                                  [](std::uint32_t o, const Gap& g) { return o < g.begin; });
      if (gap != gaps_.begin() && offset < std::prev(gap)->end) {
        ascending_ = false;
      } else {
        e.in_pool = HoldsUnits(pool_, offset - base_, text);
      }
    }
  }
  if (!e.in_pool) {
    if (loose_.size() / 2 > UINT32_MAX - text.size()) {
      throw BookError("the strings are too large for a book");
    }
    e.at = static_cast<std::uint32_t>(loose_.size() / 2);
    AppendUnits(text, &loose_);
  }
  entries_.push_back(e);
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

class PoolLayout {
 public:
  PoolLayout(tagBookInfo* tree, PoolStrings* strings, std::size_t* rounds)
      : tree_(*tree), s_(*strings), region_(RecordRegionSize(*tree)), rounds_(rounds) {}

  std::vector<unsigned char> Run() {
    if (region_ > kMaxBookFileSize) throw BookError("the records are too large for a book");
    // The entry of each reference, in tree order.
    std::vector<std::uint32_t> order;
    bool in_order = true;
    ForEachRef(tree_, [&](std::size_t i, StringRef& ref) {
      in_order = in_order && ref.Offset == i;
      order.push_back(ref.Offset);
    });
    if (in_order && Placed()) {
      // The strings stand where ascending placement puts them: behind the
      // record region and the zero bytes up to the first one.
      if (!s_.pool_.empty()) s_.pool_.insert(s_.pool_.begin(), s_.base_ - region_, 0);
      s_.base_ = static_cast<std::uint32_t>(region_);
      pool_ = &s_.pool_;
    } else {
      PlaceAscending(order);
      pool_ = &fresh_;
    }
    std::vector<unsigned char> image = Settle(order);
    std::vector<unsigned char>().swap(s_.pool_);
    std::vector<unsigned char>().swap(s_.loose_);
    std::deque<PoolStrings::Entry>().swap(s_.entries_);
    return image;
  }

 private:
  using Entry = PoolStrings::Entry;

  // Whether pool_ as Add laid it is what ascending placement gives.
  bool Placed() const {
    if (!s_.ascending_) return false;
    if (s_.pool_.empty()) return true;
    return s_.base_ >= region_ && s_.base_ - region_ <= kMaxPoolGap &&
           std::all_of(s_.below_.begin(), s_.below_.end(),
                       [&](std::uint32_t o) { return o < region_; });
  }

  TextBytes Text(const Entry& e) const {
    if (e.in_pool) return {s_.pool_.data() + (e.offset - s_.base_), e.units};
    return {s_.loose_.data() + 2 * static_cast<std::size_t>(e.at), e.units};
  }

  std::uint64_t End() const { return region_ + pool_->size(); }

  void Append(TextBytes text) {
    // A copy first: the text may stand in the pool it is appended to.
    scratch_.assign(text.bytes, text.bytes + 2 * static_cast<std::size_t>(text.units));
    pool_->insert(pool_->end(), scratch_.begin(), scratch_.end());
    pool_->insert(pool_->end(), 2, 0);
  }

  // Lays the strings that name a pool offset from the start, in ascending
  // order of offset, the first reference's text at each.
  void PlaceAscending(const std::vector<std::uint32_t>& order) {
    pool_ = &fresh_;
    // A sorted list of (offset, reference), 16 bytes a reference where a
    // map would take several times that.
    std::vector<std::pair<std::uint32_t, std::size_t>> placed;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Entry& e = s_.entries_[order[i]];
      if (e.has_offset && e.offset >= region_) placed.emplace_back(e.offset, i);
    }
    std::sort(placed.begin(), placed.end());
    for (std::size_t k = 0; k < placed.size(); ++k) {
      const std::uint32_t offset = placed[k].first;
      if (k > 0 && placed[k - 1].first == offset) continue;
      if (offset < End() || offset - End() > kMaxPoolGap) continue;
      fresh_.resize(offset - region_, 0);
      Append(Text(s_.entries_[order[placed[k].second]]));
    }
  }

  // The rounds: every reference whose text the image does not show at its
  // offset gets the pool string of its text behind the others.
  std::vector<unsigned char> Settle(const std::vector<std::uint32_t>& order) {
    std::vector<bool> settled(order.size(), false);
    ForEachRef(tree_, [&](std::size_t i, StringRef& ref) {
      ref.Offset = s_.entries_[order[i]].offset;
    });
    // Keyed by entry, compared by text: the texts move when the pool grows.
    const auto hash = [this](std::uint32_t h) {
      return std::hash<std::string_view>()(Text(s_.entries_[h]).view());
    };
    const auto equal = [this](std::uint32_t a, std::uint32_t b) {
      return Text(s_.entries_[a]).view() == Text(s_.entries_[b]).view();
    };
    std::unordered_map<std::uint32_t, std::uint32_t, decltype(hash), decltype(equal)>
        appended(16, hash, equal);
    for (std::size_t round = 1;; ++round) {
      if (End() > kMaxBookFileSize) throw BookError("the strings are too large for a book");
      std::vector<unsigned char> image = EncodeBookImage(tree_, *pool_);
      if (rounds_) *rounds_ = round;
      // A reference into the record region holds its text only as long as
      // the offsets written there stay; a move can break one that held, and
      // so on down a chain, one reference a round. The third round that
      // still moves one moves every unsettled reference into the region:
      // after it none is left there, and the next round settles nothing.
      const bool region_last_resort = round >= kRegionRounds;
      bool moved = false;
      ForEachRef(tree_, [&](std::size_t i, StringRef& ref) {
        if (settled[i]) return;
        const Entry& e = s_.entries_[order[i]];
        if (e.has_offset && !(region_last_resort && ref.Offset < region_) &&
            HoldsString(image.data(), image.size(), ref.Offset, Text(e))) {
          return;
        }
        auto it = appended.find(order[i]);
        if (it == appended.end()) {
          const auto at = static_cast<std::uint32_t>(End());
          Append(Text(e));
          it = appended.emplace(order[i], at).first;
        }
        ref.Offset = it->second;
        settled[i] = true;
        moved = true;
      });
      if (!moved) return image;
    }
  }

  tagBookInfo& tree_;
  PoolStrings& s_;
  const std::uint64_t region_;
  std::size_t* rounds_;
  std::vector<unsigned char> fresh_;
  std::vector<unsigned char>* pool_ = nullptr;
  std::vector<unsigned char> scratch_;
};

std::vector<unsigned char> LayOutBook(tagBookInfo* tree, PoolStrings* strings,
                                      std::size_t* rounds) {
  return PoolLayout(tree, strings, rounds).Run();
}

}  // namespace mybook::content
