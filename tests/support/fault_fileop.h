// A file-access library for tests: it passes every call to libfileop unless
// a fault is armed, and counts opens and closes. A test program that links
// fault_fileop.cpp defines the library's functions itself, so they take the
// place of libfileop's for CMyBook.
#ifndef MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_
#define MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_

#include <cstdint>
#include <optional>

namespace mybook::test {

struct FileOpFaults {
  bool fail_open = false;        // open returns null
  bool fail_size = false;        // the size query fails
  std::optional<std::uint32_t> size_high;  // reports this high part of the size
  std::optional<long> read_limit;          // deliver at most this many bytes
  bool fail_read = false;        // the read returns -1
  int fail_nth_read = 0;         // with fail_read: only the n-th read (1-based) fails

  // Counters since the last Reset.
  int opens = 0;
  int closes = 0;
  int reads = 0;
};

// The armed faults and the counters. Reset() disarms all and zeroes counts.
FileOpFaults& Faults();
void ResetFaults();

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_
