// Bounded string reads out of a book image.
#include "content/image_strings.h"

#include <algorithm>

#include "image/byte_order.h"
#include "image/sentence_walk.h"

namespace mybook::content {

std::u16string TitleText(const MyBookChar (&title)[kMyBookTitleUnits]) {
  return std::u16string(
      title, std::find(title, title + kMyBookTitleUnits, MyBookChar{0}));
}

ImageStringBytes FindImageString(const unsigned char* image, std::uint32_t length,
                                 std::uint32_t offset) {
  ImageStringBytes s;
  if (offset >= length) return s;
  s.inside = true;
  s.data = image + offset;
  std::uint64_t at = offset;
  for (; at + 1 < length; at += 2) {
    if (image[at] == 0 && image[at + 1] == 0) {
      s.terminated = true;
      s.size = static_cast<std::size_t>(at - offset);
      return s;
    }
  }
  // No NUL: a last odd byte counts as a unit unless it is 0.
  if (at < length && image[at] != 0) ++at;
  s.size = static_cast<std::size_t>(at - offset);
  return s;
}

ImageStringBytes ImageStringFinder::Find(std::uint32_t offset) {
  if (offset >= length_) return ImageStringBytes();
  // References to one long string mostly come together.
  if (offset == last_long_offset_ && last_long_stop_ != 0) return Bytes(offset, last_long_stop_);
  std::uint32_t stop;  // where the scan from `offset` stops
  // A short string is found by its scan alone, which costs no more than a
  // look-up would; only a long one is kept.
  const std::uint64_t short_end = std::min<std::uint64_t>(length_, offset + kShortBytes);
  std::uint64_t at = offset;
  while (at + 1 < length_ && at < short_end && !(image_[at] == 0 && image_[at + 1] == 0)) at += 2;
  scanned_ += at - offset;
  if (at < short_end || at + 1 >= length_) return Bytes(offset, static_cast<std::uint32_t>(at));
  std::map<std::uint32_t, std::uint32_t>& known = stretches_[offset & 1];
  auto next = known.upper_bound(offset);
  if (next != known.begin() && std::prev(next)->second >= offset) {
    stop = std::prev(next)->second;
  } else {
    // Scan up to the next known stretch; reaching it, the string ends where
    // that stretch does, and the two become one.
    const std::uint64_t limit = next == known.end() ? length_ : next->first;
    std::uint64_t at = offset;
    while (at + 1 < length_ && at < limit && !(image_[at] == 0 && image_[at + 1] == 0)) at += 2;
    scanned_ += at - offset;
    if (at == limit && next != known.end()) {
      stop = next->second;
      known.erase(next);
    } else {
      stop = static_cast<std::uint32_t>(at);
    }
    known.emplace(offset, stop);
  }
  last_long_offset_ = offset;
  last_long_stop_ = stop;
  return Bytes(offset, stop);
}

ImageStringBytes ImageStringFinder::Bytes(std::uint32_t offset, std::uint32_t stop) const {
  ImageStringBytes s;
  s.inside = true;
  s.data = image_ + offset;
  s.terminated = stop + std::uint64_t{1} < length_;
  std::uint64_t end = stop;
  // No NUL: a last odd byte counts as a unit unless it is 0.
  if (!s.terminated && end < length_ && image_[end] != 0) ++end;
  s.size = static_cast<std::size_t>(end - offset);
  return s;
}

bool SameString(const ImageStringBytes& a, const ImageStringBytes& b) {
  return a.inside == b.inside && a.terminated == b.terminated &&
         a.size == b.size && std::equal(a.data, a.data + a.size, b.data);
}

void AppendUnits(const ImageStringBytes& s, std::u16string* units) {
  const std::size_t at = units->size();
  units->resize(at + (s.size + 1) / 2);
  char16_t* unit = units->data() + at;
  std::size_t i = 0;
  for (; i + 1 < s.size; i += 2) *unit++ = LoadLE16(s.data + i);
  if (i < s.size) *unit = s.data[i];
}

ImageString ReadImageString(const unsigned char* image, std::uint32_t length,
                            std::uint32_t offset) {
  const ImageStringBytes bytes = FindImageString(image, length, offset);
  ImageString s;
  s.inside = bytes.inside;
  s.terminated = bytes.terminated;
  AppendUnits(bytes, &s.units);
  return s;
}

}  // namespace mybook::content
