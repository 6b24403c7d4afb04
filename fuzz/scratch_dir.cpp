// ScratchDir over std::filesystem, under the system's directory for
// temporary files ($TMPDIR on POSIX systems); paths become UTF-16 as the
// library takes them.
#include "fuzz/scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "fuzz/fuzz_support.h"

namespace mybook::fuzz {

namespace fs = std::filesystem;

// Creates the directory in the constructor of a function-local static and deletes it in that
// object's destructor; in between, path_ stays fixed as UTF-8 text, and Path, Read and Remove join
// their name to it.
ScratchDir& ScratchDir::Get() {
  static ScratchDir dir;
  return dir;
}

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path dir =
        fs::temp_directory_path() / ("mybook-fuzz-" + std::to_string(random()));
    // False means the name is already taken, so the next attempt draws another number; other
    // errors throw.
    if (fs::create_directory(dir)) path_ = dir.u8string();
  }
  Check(!path_.empty(), "create a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload reports file system errors without throwing, which in a destructor
  // would end the process.
  fs::remove_all(fs::u8path(path_), ignored);
}

LibraryPath ScratchDir::Path(const std::string& name) const {
  const std::u16string path = fs::u8path(path_ + "/" + name).u16string();
  return LibraryPath(path.begin(), path.end());
}

std::vector<unsigned char> ScratchDir::Read(const std::string& name) const {
  std::ifstream in(fs::u8path(path_ + "/" + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void ScratchDir::Remove(const std::string& name) const {
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_ + "/" + name), ignored);
}

}  // namespace mybook::fuzz
