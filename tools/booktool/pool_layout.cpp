// The layout runs in rounds: place, encode, verify each reference against
// the encoded image, move the failures behind the pool. A moved reference
// never fails again (the pool does not change under it), so every round
// settles at least one reference for good.
#include "tools/booktool/pool_layout.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "testing/book_builder.h"
#include "image/byte_order.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"
#include "tools/booktool/image_strings.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// The largest file CMyBook::Load reads.
constexpr std::uint64_t kMaxImageSize = 0x7FFFFFFF;

// Whether the `length`-byte `image` holds `text` and its NUL at `offset`,
// compared in place.
bool HoldsString(const unsigned char* image, std::uint32_t length,
                 std::uint32_t offset, const std::u16string& text) {
  const std::uint64_t end = offset + 2 * (static_cast<std::uint64_t>(text.size()) + 1);
  if (end > length) return false;
  const unsigned char* p = image + offset;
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

std::vector<unsigned char> LayOutBook(ImportedBook* book) {
  const ImportedStrings& strings = book->strings;
  const std::uint64_t region = RecordRegionSize(book->tree);
  if (region > kMaxImageSize) throw BookError("the records are too large for a book");

  BookImageBuilder builder;
  auto end = [&] { return region + builder.pool().size(); };

  // The first text that names each pool offset, in ascending offset order:
  // a sorted list of (offset, reference), 16 bytes a reference where a map
  // would take several times that.
  std::vector<std::pair<std::uint32_t, std::size_t>> placed;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].has_offset && strings[i].offset >= region) {
      placed.emplace_back(strings[i].offset, i);
    }
  }
  std::sort(placed.begin(), placed.end());
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const std::uint32_t offset = placed[k].first;
    if (k > 0 && placed[k - 1].first == offset) continue;
    if (offset < end() || offset - end() > kMaxPoolGap) continue;
    while (end() < offset) builder.AddPadByte(0);
    builder.AddString(strings[placed[k].second].text);
  }
  std::vector<std::pair<std::uint32_t, std::size_t>>().swap(placed);

  std::vector<bool> settled(strings.size(), false);
  ForEachRef(book->tree, [&](std::size_t i, StringRef& ref) {
    ref.Offset = strings[i].offset;
  });
  std::map<std::u16string, std::uint32_t> appended;
  for (;;) {
    if (end() > kMaxImageSize) throw BookError("the strings are too large for a book");
    const std::vector<unsigned char> image =
        EncodeBookImage(book->tree, builder.pool());
    const auto length = static_cast<std::uint32_t>(image.size());
    bool moved = false;
    ForEachRef(book->tree, [&](std::size_t i, StringRef& ref) {
      if (settled[i]) return;
      if (strings[i].has_offset &&
          HoldsString(image.data(), length, ref.Offset, strings[i].text)) {
        return;
      }
      auto it = appended.find(strings[i].text);
      if (it == appended.end()) {
        const auto at = static_cast<std::uint32_t>(end());
        builder.AddString(strings[i].text);
        it = appended.emplace(strings[i].text, at).first;
      }
      ref.Offset = it->second;
      settled[i] = true;
      moved = true;
    });
    if (!moved) return image;
  }
}

}  // namespace mybook::booktool
