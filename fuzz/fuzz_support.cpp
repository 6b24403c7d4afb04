/*
 * Reads a loaded book's strings through GetString, for comparison or as a checksum, keeps one
 * scratch directory for the process, and turns a broken expectation into an abort, which the
 * fuzzer reports as a crash.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/sentence_walk.h"
#include "testing/text.h"

namespace mybook::fuzz {

std::u16string StringAt(const CMyBook& book, MyBookULong offset) {
  return test::ReadString(book.GetString(offset));
}

std::uint32_t ReadAllStrings(const CMyBook& book) {
  std::uint32_t sum = 0;
  ForEachSentence(*book.GetBook(), [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) {
      for (const char16_t unit : StringAt(book, ref.Offset)) sum = sum * 31 + unit;
    });
  });
  return sum;
}

const test::ScratchDir& FuzzScratchDir() {
  // Built on the first call and destroyed at normal exit; an abort in Check skips that destructor.
  static const test::ScratchDir dir("fuzz");
  return dir;
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace mybook::fuzz
