// The books the benchmarks measure, generated at run time with the image
// builder and written to scratch files.
#ifndef MYBOOK_BENCH_BENCH_BOOKS_H_
#define MYBOOK_BENCH_BENCH_BOOKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/MyBook.h"

namespace mybook::bench {

struct BenchBook {
  std::string name;                  // "1MB", "54MB", ...
  std::vector<unsigned char> image;  // the plain book file's bytes
  std::uint64_t sentences = 0;
  std::string path;                  // the plain file
  std::u16string path16;             // the same, for the library
};

// `lessons` lessons of 150 sentences each (40 key sentences, 4 dialogs of 10,
// 30 free-dialog sentences, 2 articles of 2 paragraphs of 10), every sentence
// with its own English, Chinese and wave-file strings: about 27 KB a lesson.
BenchBook MakeBenchBook(const std::string& name, int lessons,
                        const std::string& dir);

// The kind of file system that holds `path` ("ext4", "tmpfs", ...).
std::string FileSystemOf(const std::string& path);

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_BENCH_BOOKS_H_
