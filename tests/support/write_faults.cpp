// The tests' side of the output stream's seam: the disk of write_faults.h
// in place of the library's write_seam.cpp, the same on every platform.
#include "tests/support/write_faults.h"

#include "platform/write_seam.h"

namespace mybook {

namespace test {

WriteFaults& ArmedWriteFaults() {
  static WriteFaults faults;
  return faults;
}

void ResetWriteFaults() { ArmedWriteFaults() = WriteFaults(); }

}  // namespace test

namespace write_seam {

std::size_t BytesTaken(std::uint64_t offset, std::size_t n) {
  test::WriteFaults& faults = test::ArmedWriteFaults();
  ++faults.write_count;
  if (faults.log_writes) faults.writes.push_back(n);
  if (faults.fail_nth_write == faults.write_count) return 0;
  if (!faults.file_size_limit) return n;
  const std::uint64_t limit = *faults.file_size_limit;
  const std::uint64_t room = limit > offset ? limit - offset : 0;
  return room < n ? static_cast<std::size_t>(room) : n;
}

bool CloseGoesAhead() { return !test::ArmedWriteFaults().fail_close; }

}  // namespace write_seam

}  // namespace mybook
