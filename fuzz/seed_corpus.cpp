// Writes the seed corpora of the fuzz targets into a directory: in plain/,
// varied valid books made with the builder and each of them cut at every
// 37th byte and at the end of its record region; in encrypted/, each of
// those behind the selector byte of the encrypted target, once as the
// image to encrypt and once encrypted with the fuzz password.
//
//   seed_corpus DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "fuzz/fuzz_support.h"
#include "testing/sample_books.h"

namespace {

void Write(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> Behind(unsigned char selector,
                                  const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> out(bytes.size() + 1);
  out[0] = selector;
  std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
  return out;
}

// One plain seed, and its two forms for the encrypted target.
void WriteSeed(const std::filesystem::path& dir, const std::string& name,
               const std::vector<unsigned char>& image) {
  Write(dir / "plain" / name, image);
  Write(dir / "encrypted" / (name + "-plain"), Behind(1, image));
  Write(dir / "encrypted" / (name + "-cipher"),
        Behind(0, mybook::EncryptImage(image, mybook::fuzz::kPassword)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_corpus DIR\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir / "plain");
  std::filesystem::create_directories(dir / "encrypted");
  using namespace mybook::test;
  const std::pair<const char*, SampleBook> books[] = {
      {"varied", VariedBook()},
      {"worked", WorkedExampleBook()},
      {"uniform", UniformBook(3, 2)},
      {"empty", EmptyBook()},
  };
  int written = 0;
  for (const auto& [name, book] : books) {
    WriteSeed(dir, std::string(name) + ".book", book.image);
    ++written;
    // Truncations: every 37th length and the last bytes of the region.
    for (std::size_t len = 0; len < book.region_size; ++len) {
      if (len % 37 != 0 && len + 8 < book.region_size) continue;
      std::vector<unsigned char> cut(book.image.begin(), book.image.begin() + len);
      WriteSeed(dir, std::string(name) + "-cut-" + std::to_string(len), cut);
      ++written;
    }
  }
  std::printf("wrote %d seeds to %s\n", written, dir.u8string().c_str());
  return 0;
}
