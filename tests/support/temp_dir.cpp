/*
 * Makes a randomly named directory under the system's temporary one, keeps its path as UTF-8, and
 * deletes the whole tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace mybook::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir =
        fs::temp_directory_path() / ("mybook-test-" + std::to_string(random()));
    // False means the name already exists, so another is drawn; other errors throw.
    if (fs::create_directory(dir)) {
      path_ = dir.u8string();
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

std::set<std::string> TempDir::Entries() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(path_))) {
    names.insert(entry.path().filename().u8string());
  }
  return names;
}

TempDir::~TempDir() {
  // Takes a removal error that would otherwise be thrown out of the destructor.
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_), ignored);
}

}  // namespace mybook::testing
