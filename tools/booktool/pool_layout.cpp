// The layout runs in rounds: place, encode, verify each reference against
// the encoded image, move the failures behind the pool. A moved reference
// never fails again (the pool does not change under it), so every round
// settles at least one reference for good.
#include "tools/booktool/pool_layout.h"

#include <map>

#include "testing/book_builder.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"
#include "tools/booktool/image_strings.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// The largest file CMyBook::Load reads.
constexpr std::uint64_t kMaxImageSize = 0x7FFFFFFF;

template <class Fn>
void ForEachRef(tagBookInfo& tree, Fn&& fn) {
  std::size_t i = 0;
  ForEachSentence(tree, [&](tagSentenceBinary& s) {
    ForEachStringRef(s, [&](StringRef& ref) { fn(i++, ref); });
  });
}

}  // namespace

std::vector<unsigned char> LayOutBook(ImportedBook* book) {
  const std::vector<ImportedString>& strings = book->strings;
  const std::uint64_t region = RecordRegionSize(book->tree);
  if (region > kMaxImageSize) throw BookError("the records are too large for a book");

  BookImageBuilder builder;
  auto end = [&] { return region + builder.pool().size(); };

  // The first text that names each pool offset, in ascending offset order.
  std::map<std::uint32_t, const std::u16string*> placed;
  for (const ImportedString& s : strings) {
    if (s.has_offset && s.offset >= region) placed.emplace(s.offset, &s.text);
  }
  for (const auto& [offset, text] : placed) {
    if (offset < end() || offset - end() > kMaxPoolGap) continue;
    while (end() < offset) builder.AddPadByte(0);
    builder.AddString(*text);
  }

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
      if (strings[i].has_offset) {
        const ImageString there = ReadImageString(image.data(), length, ref.Offset);
        if (there.terminated && there.units == strings[i].text) return;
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
