// The shared checks of the fault tests; descriptors are counted through
// /proc/self/fd.
#include "tests/support/book_checks.h"

#include <gtest/gtest.h>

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

int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++n;
  }
  return n;
}

}  // namespace mybook::test
