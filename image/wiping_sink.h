// A byte sink into memory for plaintext (a plain book file about to be
// encrypted): where it must grow it moves into fresh room and wipes the old,
// and it wipes what it holds when it goes, so that no freed block keeps a
// part of the book.
#ifndef MYBOOK_IMAGE_WIPING_SINK_H_
#define MYBOOK_IMAGE_WIPING_SINK_H_

#include <algorithm>
#include <cstddef>
#include <vector>

#include "crypto/wipe.h"
#include "image/byte_sink.h"

namespace mybook {

class WipingSink final : public ByteSink {
 public:
  // `expected`: the bytes the sink is likely to take, room made at once.
  explicit WipingSink(std::size_t expected) { bytes_.reserve(expected); }
  ~WipingSink() { Wipe(bytes_.data(), bytes_.size()); }
  WipingSink(const WipingSink&) = delete;
  WipingSink& operator=(const WipingSink&) = delete;

  void Put(const unsigned char* bytes, std::size_t n) override {
    if (n > bytes_.capacity() - bytes_.size()) {
      std::vector<unsigned char> grown;
      grown.reserve(std::max(2 * bytes_.capacity(), bytes_.size() + n));
      grown.assign(bytes_.begin(), bytes_.end());
      Wipe(bytes_.data(), bytes_.size());
      bytes_.swap(grown);
    }
    bytes_.insert(bytes_.end(), bytes, bytes + n);
  }

  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace mybook

#endif  // MYBOOK_IMAGE_WIPING_SINK_H_
