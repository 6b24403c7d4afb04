// Large buffers on POSIX systems: transparent huge pages on Linux, where a
// first touch then faults 2 MiB at once instead of 4 KiB; nothing elsewhere.
#include "platform/large_buffer.h"

#include <sys/mman.h>

namespace mybook {

namespace {

// Below this the buffer spans too few huge pages for the advice to pay.
constexpr std::size_t kHugePageAdviceBytes = std::size_t{4} << 20;

}  // namespace

void AdviseLargeBuffer(void* buffer, std::size_t n) {
#if defined(MADV_HUGEPAGE)
  if (n >= kHugePageAdviceBytes) ::madvise(buffer, n, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)n;
#endif
}

}  // namespace mybook
