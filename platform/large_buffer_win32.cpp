// Large buffers on Windows: the system takes no advice for heap memory, so
// the buffers are only aligned.
#include "platform/large_buffer.h"

namespace mybook {

void AdviseLargeBuffer(void*, std::size_t) {}

}  // namespace mybook
