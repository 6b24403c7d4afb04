// PrivateDir over std::filesystem, on every platform; names are UTF-8.
#include "tools/booktool/private_dir.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace fs = std::filesystem;

PrivateDir::PrivateDir() {
  std::error_code error;
  const fs::path in = fs::temp_directory_path(error);
  if (error) throw BookError("cannot find a temporary directory: " + error.message());
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = in / ("booktool-" + std::to_string(random()));
    // False without an error means that the directory already exists, so the loop tries another
    // random name; a real error ends it at once.
    if (fs::create_directory(dir, error)) {
      // Set before the permissions change, so that a failure there leaves the cleanup below a path
      // to remove.
      path_ = dir.u8string();
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, error);
      if (error) break;
      return;
    }
    if (error) break;
  }
  // A constructor that throws runs no destructor, so the directory must be removed here. The
  // separate error code keeps the first failure for the message.
  if (!path_.empty()) {
    std::error_code ignored;
    fs::remove_all(fs::u8path(path_), ignored);
  }
  throw BookError("cannot create a temporary directory in " + in.u8string() + ": " +
                  (error ? error.message() : "every name tried is taken"));
}

PrivateDir::~PrivateDir() {
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_), ignored);
}

std::string PrivateDir::File(const std::string& name) const {
  return (fs::u8path(path_) / fs::u8path(name)).u8string();
}

}  // namespace mybook::booktool
