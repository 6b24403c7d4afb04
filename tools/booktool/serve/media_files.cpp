// The directory is listed on every look-up: files come and go while the
// editor runs, and a media directory holds thousands of names, not
// millions.
#include "tools/booktool/serve/media_files.h"

#include <system_error>

#include "content/lint.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool::serve {

namespace fs = std::filesystem;

namespace {

// Whether `inner`, absolute and without links, lies below `root`.
bool Inside(const fs::path& inner, const fs::path& root) {
  auto i = inner.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++i) {
    if (r->empty()) continue;  // the trailing separator of a root
    if (i == inner.end() || *i != *r) return false;
  }
  return i != inner.end();
}

}  // namespace

MediaDirectory::MediaDirectory(const fs::path& dir) {
  std::error_code error;
  root_ = fs::canonical(dir, error);
  if (error || !fs::is_directory(root_, error)) {
    throw BookError("the media directory " + ShownName(dir.u8string()) + " is not a directory" +
                    (error ? ": " + error.message() : std::string()));
  }
}

std::optional<fs::path> MediaDirectory::Find(std::u16string_view name) const {
  if (content::IsRefusedFileName(name) || name == u"." || name == u"..") return std::nullopt;
  const std::u16string wanted = content::MediaIndex::Fold(name);
  std::error_code error;
  fs::directory_iterator it(root_, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path found = it->path();
    if (content::MediaIndex::Fold(found.filename().u16string()) != wanted) continue;
    std::error_code e;
    const fs::path target = fs::canonical(found, e);
    if (e || !Inside(target, root_) || !fs::is_regular_file(target, e)) continue;
    return target;
  }
  return std::nullopt;
}

}  // namespace mybook::booktool::serve
