// Writes the seed corpus of the fuzz targets into a directory: varied valid
// books made with the builder, and each of them cut at every record boundary
// and inside records.
//
//   seed_corpus DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sample_books.h"

namespace {

void Write(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_corpus DIR\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  using namespace mybook::testing;
  const std::pair<const char*, SampleBook> books[] = {
      {"varied", VariedBook()},
      {"worked", WorkedExampleBook()},
      {"uniform", UniformBook(3, 2)},
      {"empty", EmptyBook()},
  };
  int written = 0;
  for (const auto& [name, book] : books) {
    Write(dir / (std::string(name) + ".book"), book.image);
    ++written;
    // Truncations: every 37th length and the last bytes of the region.
    for (std::size_t len = 0; len < book.region_size; ++len) {
      if (len % 37 != 0 && len + 8 < book.region_size) continue;
      std::vector<unsigned char> cut(book.image.begin(), book.image.begin() + len);
      Write(dir / (std::string(name) + "-cut-" + std::to_string(len)), cut);
      ++written;
    }
  }
  std::printf("wrote %d seeds to %s\n", written, dir.c_str());
  return 0;
}
