// ScratchDir over std::filesystem, on every platform; names are UTF-8.
#include "testing/scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "testing/text.h"

namespace mybook::test {

namespace fs = std::filesystem;

// Ties a directory to the object's lifetime: the constructor tries random names until one is new,
// and the destructor deletes the tree. In between, the methods resolve names against path_, kept
// as UTF-8.
ScratchDir::ScratchDir(const std::string& purpose, const std::string& parent) {
  const fs::path in = parent.empty() ? fs::temp_directory_path() : fs::u8path(parent);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = in / ("mybook-" + purpose + "-" + std::to_string(random()));
    // False means that the name is taken and another is tried; other failures, such as a missing
    // parent, throw from here.
    if (fs::create_directory(dir)) {
      path_ = dir.u8string();
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all does not throw on a filesystem error, which in a destructor
  // would end the program.
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_), ignored);
}

std::u16string ScratchDir::Path16(const std::string& name) const {
  return test::Path16(File(name));
}

std::set<std::string> ScratchDir::Entries() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(path_))) {
    names.insert(entry.path().filename().u8string());
  }
  return names;
}

std::vector<unsigned char> ScratchDir::Read(const std::string& name) const {
  std::ifstream in(fs::u8path(File(name)), std::ios::binary);
  // A stream that failed to open yields no characters, hence the empty result.
  return {std::istreambuf_iterator<char>(in), {}};
}

void ScratchDir::Remove(const std::string& name) const {
  std::error_code ignored;
  fs::remove_all(fs::u8path(File(name)), ignored);
}

}  // namespace mybook::test
