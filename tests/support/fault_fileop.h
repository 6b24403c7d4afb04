// A file-access library for tests: libfault_fileop (fault_fileop.dll on
// Windows) exports libfileop's functions over the same platform reads
// (platform/fileop_native.h), failing them where a fault is armed, and
// counts opens, reads and closes. White-box tests link it in place of
// libfileop, the same way on every platform.
#ifndef MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_
#define MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_

#include <cstdint>
#include <optional>

#if defined(_WIN32) && defined(FAULT_FILEOP_BUILDING)
#define FAULT_FILEOP_API __declspec(dllexport)
#elif defined(_WIN32)
#define FAULT_FILEOP_API __declspec(dllimport)
#else
#define FAULT_FILEOP_API __attribute__((visibility("default")))
#endif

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
FAULT_FILEOP_API FileOpFaults& Faults();
FAULT_FILEOP_API void ResetFaults();

// ---- Defined by each platform's fault_fileop_<platform>.cpp -------------
// The size faults on a file just opened: the handle to hand out in its
// place. Where the library asks the kernel for the size (Windows), a handle
// on which the kernel answers as armed; elsewhere `file` itself, and the
// library's own GetFileSize answers as armed.
void* StageSizeFaults(void* file);

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_
