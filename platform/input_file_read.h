// The read to the end that both platforms' book inputs share: a regular
// file's size at first, then by half again for whatever follows, never
// beyond the bound and one byte more, which tells that the input goes on.
// Private to platform/input_file_<platform>.cpp.
#ifndef MYBOOK_PLATFORM_INPUT_FILE_READ_H_
#define MYBOOK_PLATFORM_INPUT_FILE_READ_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "crypto/wipe.h"
#include "platform/input_file.h"

namespace mybook {

// Empties `bytes`, wiping what they held first: they may be a book's.
inline void DiscardInput(std::vector<unsigned char>* bytes) {
  Wipe(bytes->data(), bytes->size());
  std::vector<unsigned char>().swap(*bytes);
}

// Reads into `bytes` with `read_some(buffer, want, &got)`, which returns 0
// and sets `got` (0 at the end), or the system's error; `expected` is what
// the input likely holds. `no_memory` and `too_large` are the platform's
// errors for those two ends.
template <class ReadSome>
InputRead ReadInputToEnd(std::uint64_t expected, std::uint64_t limit,
                         std::vector<unsigned char>* bytes, ReadSome read_some,
                         int no_memory, int too_large) {
  const std::uint64_t most = limit + 1;
  std::size_t used = 0;
  try {
    bytes->clear();
    bytes->resize(static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(expected + 1, 64 * 1024), most)));
    for (;;) {
      if (used == bytes->size()) {
        if (used >= most) break;
        const std::uint64_t grown = std::min<std::uint64_t>(
            std::uint64_t{used} + std::max<std::size_t>(used / 2, 64 * 1024), most);
        std::vector<unsigned char> larger(static_cast<std::size_t>(grown));
        std::memcpy(larger.data(), bytes->data(), used);
        Wipe(bytes->data(), used);
        bytes->swap(larger);
      }
      std::size_t got = 0;
      const int error = read_some(bytes->data() + used,
                                  std::min<std::size_t>(bytes->size() - used, 1u << 30), &got);
      if (error != 0) {
        DiscardInput(bytes);
        return InputRead{FailureOfSystemError(error), error};
      }
      if (got == 0) break;
      used += got;
    }
  } catch (const std::bad_alloc&) {
    DiscardInput(bytes);
    return InputRead{SystemFailure::kNoMemory, no_memory};
  }
  if (used > limit) {
    DiscardInput(bytes);
    return InputRead{SystemFailure::kTooLarge, too_large};
  }
  bytes->resize(used);
  return InputRead{};
}

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_INPUT_FILE_READ_H_
