// The shared checks of the fault tests; descriptors are counted through
// Linux's /proc/self/fd, handles on Windows by the kernel.
#include "tests/support/book_checks.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <filesystem>

#include "testing/text.h"

namespace mybook::test {

std::vector<unsigned char> HeldImage(CMyBook& book) {
  MyBookULong len = 0;
  const unsigned char* data = book.GetBaseAddrForFriend(&len);
  return data ? std::vector<unsigned char>(data, data + len)
              : std::vector<unsigned char>();
}

void ExpectSampleStrings(const CMyBook& book, const SampleBook& sample) {
  for (const auto& [offset, text] : sample.strings) {
    EXPECT_EQ(ReadString(book.GetString(offset)), text) << "offset " << offset;
  }
}

#if defined(_WIN32)
int OpenDescriptors() {
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
}
#elif defined(__linux__)
// Linux lists the process's descriptors in /proc/self/fd; POSIX has no
// such list (platform/PORTING.md names what other systems have).
int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++n;
  }
  return n;
}
#else
#error "OpenDescriptors: no list of open descriptors known for this system"
#endif

}  // namespace mybook::test
