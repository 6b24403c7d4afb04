// ScratchDir over mkdtemp and std::filesystem; paths become UTF-16 with
// utf8cpp, the inverse of the library's own path conversion.
#include "fuzz/scratch_dir.h"

#include <stdlib.h>
#include <utf8.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "fuzz/fuzz_support.h"

namespace mybook::fuzz {

ScratchDir& ScratchDir::Get() {
  static ScratchDir dir;
  return dir;
}

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/mybook-fuzz-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::u16string ScratchDir::Path(const std::string& name) const {
  const std::string path = path_ + "/" + name;
  return utf8::utf8to16(path);
}

std::vector<unsigned char> ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void ScratchDir::Remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove_all(path_ + "/" + name, ignored);
}

}  // namespace mybook::fuzz
