// ScratchDir over mkdtemp and std::filesystem.
#include "testing/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "testing/text.h"

namespace mybook::test {

ScratchDir::ScratchDir(const std::string& purpose, const std::string& parent) {
  const std::filesystem::path in =
      parent.empty() ? std::filesystem::temp_directory_path()
                     : std::filesystem::path(parent);
  std::string pattern = (in / ("mybook-" + purpose + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::u16string ScratchDir::Path16(const std::string& name) const {
  return test::Path16(File(name));
}

std::set<std::string> ScratchDir::Entries() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::vector<unsigned char> ScratchDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void ScratchDir::Remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove_all(File(name), ignored);
}

}  // namespace mybook::test
