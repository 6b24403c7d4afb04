// The books the benchmarks measure, generated at run time with the image
// builder: a typical course book and a large one, written to scratch files.
#ifndef MYBOOK_BENCH_BENCH_BOOKS_H_
#define MYBOOK_BENCH_BENCH_BOOKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/records.h"

namespace mybook::bench {

struct BenchBook {
  std::string name;                  // "typical" or "large"
  std::vector<unsigned char> image;  // the plain book file's bytes
  std::uint32_t region_size = 0;     // bytes of the record region
  std::uint64_t sentences = 0;
  std::string path;                  // the plain file
  std::u16string path16;             // the same, for the library
};

// The strings of a benchmark book's sentences: a typical book's (an English
// sentence, shared by PartEnglish and AsrBnf, a Chinese one and a wave
// file's name), or five strings of 1 to 10 units each, another sentence's,
// so that the report reads the pool in no order (its report is about 2.6
// times the book), or a mixed book's (below).
enum class BenchStrings { kTypical, kShort, kMixed };

// `lessons` lessons of 150 sentences each (40 key sentences, 4 dialogs of 10,
// 30 free-dialog sentences, 2 articles of 2 paragraphs of 10), every sentence
// with strings of its own. 40 lessons of typical strings make the typical
// book of about 1 MB.
//
// A mixed book is another shape, drawn from a fixed seed, so the same for
// every run: lists of 0 to 80 sentences; texts mostly of 0 to 34 units,
// one in 100 of 100 to 400, with CR, LF, surrogate pairs and lone surrogates
// among them; numbers of every width and either sign, nearly a third of them
// 10-digit negatives, and 0, -1 and both extremes; titles that fill all 100
// units now and then; a third of the references the same as an earlier
// one's or pointing into another text; and the pool laid out in an order
// unrelated to the records'. Its report is about 2.5 times the book; 2150
// lessons make about 50 MB.
BenchBook MakeBenchBook(const std::string& name, int lessons,
                        const std::string& dir,
                        BenchStrings strings = BenchStrings::kTypical);

// Keeps freed memory in the heap: by default glibc returns the tree of a
// large book to the system at Unload and takes it back, page by page, at the
// next Load, and serves large buffers by fresh mappings. That cost is the
// allocator's policy, not the library's, and differs between the typical
// and the large book; a host that loads large books tunes it the same way.
void KeepFreedMemory();

// A fresh scratch directory for the run, removed at exit.
const std::string& ScratchDir();

// The kind of file system that holds `path` ("ext4", "tmpfs", ...).
std::string FileSystemOf(const std::string& path);

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_BENCH_BOOKS_H_
