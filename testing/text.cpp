// Paths and strings for tests through utfcpp; whole files with the C++
// streams, failing loudly.
#include "testing/text.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <utf8.h>

namespace mybook::test {

// Turns UTF-8 paths into UTF-16, copies strings out of raw units and moves whole files to and from
// memory. ReadString has no bound but the NUL, which the caller must guarantee, while TitleText
// also stops at the title's fixed length.
std::u16string Path16(const std::string& utf8_path) {
  std::u16string out;
  // Throws on malformed UTF-8.
  utf8::utf8to16(utf8_path.begin(), utf8_path.end(), std::back_inserter(out));
  return out;
}

std::u16string ReadString(const MyBookChar* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::u16string out;
  for (;; bytes += 2) {
    char16_t unit;
    std::memcpy(&unit, bytes, 2);
    if (unit == 0) return out;
    out.push_back(unit);
  }
}

std::u16string TitleText(const MyBookChar* title) {
  std::u16string out;
  for (int i = 0; i < kMyBookTitleUnits && title[i] != 0; ++i) {
    out.push_back(title[i]);
  }
  return out;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  // Opened at its end, the file gives its size through tellg, and one read after seeking back
  // fills the buffer.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()),
          static_cast<std::streamsize>(bytes.size()));
  // A short read sets the fail state, so a file that shrank meanwhile throws instead of ending in
  // zeros.
  if (!in) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void WriteFileBytes(const std::string& path,
                    const std::vector<unsigned char>& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace mybook::test
