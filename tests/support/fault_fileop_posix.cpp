// The fault-injecting file access's size query for POSIX systems, where
// libfileop answers it: the platform's answer, or the armed one.
#include "tests/support/fault_fileop.h"

#include "platform/fileop.h"
#include "platform/fileop_native.h"

namespace mybook::test {

void* StageSizeFaults(void* file) { return file; }

}  // namespace mybook::test

using mybook::test::Faults;

extern "C" {

std::uint32_t GetFileSize(void* file, std::uint32_t* size_high) {
  if (Faults().fail_size) return mybook::kInvalidFileSize;
  const std::uint32_t low = mybook::fileop::SizeOf(file, size_high);
  if (Faults().size_high && size_high) *size_high = *Faults().size_high;
  return low;
}

}  // extern "C"
