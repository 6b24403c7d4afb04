// A reader of fuzz input that drives choices: each call takes the next bytes
// and never fails; once the input is spent every call answers 0.
#ifndef MYBOOK_FUZZ_BYTE_SOURCE_H_
#define MYBOOK_FUZZ_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>

namespace mybook::fuzz {

class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  std::uint8_t Byte() { return empty() ? 0 : data_[pos_++]; }

  // Little-endian, so that a short tail still gives its low bytes.
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }

  // A value below `n`, which must be positive. Takes two bytes, so that
  // lists longer than 256 can be reached anywhere.
  std::size_t Below(std::size_t n) {
    const std::size_t v = Byte() | static_cast<std::size_t>(Byte()) << 8;
    return v % n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace mybook::fuzz

#endif  // MYBOOK_FUZZ_BYTE_SOURCE_H_
