// Fuzz target: any bytes as a plain book file through Load, then Dump and
// BinToFile. A loaded book saves as exactly the bytes it was loaded from; a
// refused one saves as those bytes behind a header without lessons. Either
// way the saved file loads to the object's tree and reports the same text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "book/MyBook.h"
#include "fuzz/fuzz_support.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "image/image_layout.h"
#include "testing/record_equal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mybook::fuzz;
  const mybook::test::ScratchDir& dir = FuzzScratchDir();
  MemoryFile file(data, size);
  CMyBook book;
  const bool loaded = book.Load(file.path(), 0, nullptr) == 1;
  book.Dump(mybook::test::P(dir.Path16("report.txt")));
  // Saved anew below a directory that does not exist yet, so that a save
  // that wrote nothing cannot pass on the last input's file.
  dir.Remove("out");
  const std::u16string saved_path = dir.Path16("out/sub/book.dat");
  book.BinToFile(mybook::test::P(saved_path));

  const std::vector<unsigned char> saved = dir.Read("out/sub/book.dat");
  const std::vector<unsigned char> input(data, data + size);
  if (loaded) {
    Check(saved == input, "an unchanged book saves as the bytes it was loaded from");
  } else {
    Check(book.GetBook()->Lessons.empty(), "a refused load left lessons");
    const std::size_t header = mybook::kBookHeaderSize;
    Check(saved.size() == std::max(size, header), "a refused book saves at its length");
    Check(size <= header ||
              std::equal(saved.begin() + header, saved.end(), input.begin() + header),
          "a refused book saves its bytes behind the header");
  }

  CMyBook again;
  Check(again.Load(mybook::test::P(saved_path), 0, nullptr) == 1, "the saved file loads");
  Check(*again.GetBook() == *book.GetBook(), "the saved file loads to the same tree");
  again.Dump(mybook::test::P(dir.Path16("again.txt")));
  Check(dir.Read("again.txt") == dir.Read("report.txt"),
        "the saved file reports the same text");
  return 0;
}
