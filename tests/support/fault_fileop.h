// A file-access library for tests: it passes every call to the real fileop
// unless a fault is armed, and counts opens and closes. On POSIX systems a
// test program that links fault_fileop_posix.cpp defines the library's
// functions itself, so they take the place of libfileop's for CMyBook. On
// Windows it is a DLL of its own, fault_fileop.dll, that the white-box tests
// link in place of fileop.dll; the size faults are then handles on which
// the kernel's GetFileSize answers as armed.
#ifndef MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_
#define MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_

#include <cstdint>
#include <optional>

#if defined(_WIN32) && defined(FAULT_FILEOP_BUILDING)
#define FAULT_FILEOP_API __declspec(dllexport)
#elif defined(_WIN32)
#define FAULT_FILEOP_API __declspec(dllimport)
#else
#define FAULT_FILEOP_API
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

// The real file access's function `name`: each platform's
// fault_fileop_<platform>.cpp finds it, and aborts when it is missing.
void* RealFileOpFunction(const char* name);
template <class Fn>
Fn RealFileOp(const char* name) {
  return reinterpret_cast<Fn>(RealFileOpFunction(name));
}

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_FAULT_FILEOP_H_
