// The C++ side of bench/python_bench.py, loaded into the same Python process
// with ctypes: writes the large bench book to a file, and times
// CMyBook::Load of a file into a fresh object, so that mybook.load is
// measured beside it with the same heap and the same caches.
#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "bench/bench_books.h"
#include "book/MyBook.h"

extern "C" {

// The large book (2000 lessons) into `path`; 0 on success.
__attribute__((visibility("default"))) int python_bench_write(const char* path) {
  const mybook::bench::BenchBook book =
      mybook::bench::MakeBenchBook("large", 2000, mybook::bench::ScratchDir());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(book.image.data()),
            static_cast<std::streamsize>(book.image.size()));
  return out.good() ? 0 : 1;
}

// Seconds one CMyBook::Load of the ASCII `path` takes into a fresh object
// (its destruction not counted); negative when the load fails.
__attribute__((visibility("default"))) double python_bench_load(const char* path) {
  const std::string ascii = path;
  const std::u16string path16(ascii.begin(), ascii.end());
  std::optional<CMyBook> book;
  const auto start = std::chrono::steady_clock::now();
  const int loaded = book.emplace().Load(path16.c_str(), 0, nullptr);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return loaded ? took.count() : -1.0;
}

}  // extern "C"
