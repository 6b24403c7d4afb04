// A disk that fails the output stream's writes, for white-box tests: the
// tests' side of platform/write_seam.h, linked in place of the library's.
// Files can stop growing at a size, the n-th write or the close can fail,
// and the writes that reach the disk are counted (their sizes logged on request).
#ifndef MYBOOK_TESTS_SUPPORT_WRITE_FAULTS_H_
#define MYBOOK_TESTS_SUPPORT_WRITE_FAULTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mybook::test {

struct WriteFaults {
  // No file grows past this many bytes: a write past it writes what fits
  // and fails, as on a disk that fills.
  std::optional<std::uint64_t> file_size_limit;
  int fail_nth_write = 0;  // the n-th write (1-based) fails, writing nothing
  bool fail_close = false;  // closing a file fails

  // Since the last reset: how many writes the stream asked for and, when
  // log_writes is set, the size of each. The log is kept only on request,
  // since growing it allocates, which a test counting the allocations of
  // the code under test would charge to that code.
  int write_count = 0;
  bool log_writes = false;
  std::vector<std::size_t> writes;
};

// The armed faults; ResetWriteFaults disarms all and forgets the writes.
WriteFaults& ArmedWriteFaults();
void ResetWriteFaults();

// A file size limit for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    ArmedWriteFaults().file_size_limit = bytes;
  }
  ~FileSizeLimit() { ArmedWriteFaults().file_size_limit.reset(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_WRITE_FAULTS_H_
