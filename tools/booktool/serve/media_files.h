// The one way a name from the page reaches the file system: a sentence's
// wave file name, looked up in the --media directory as lint looks it up
// (one name of the directory, letter case aside), and served only when the
// file it finds lies inside that directory once every link is followed.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_MEDIA_FILES_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_MEDIA_FILES_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mybook::booktool::serve {

class MediaDirectory {
 public:
  // `dir` as given on the command line; it is made absolute and its links
  // followed once, here. Throws BookError when it is no directory.
  explicit MediaDirectory(const std::filesystem::path& dir);

  const std::filesystem::path& root() const { return root_; }

  // The regular file `name` names: a single file name (no separator, no
  // "..", no drive, nothing Windows refuses), matched against the
  // directory's names without regard to case, whose target, links
  // followed, is inside root(). Nothing for any other name.
  std::optional<std::filesystem::path> Find(std::u16string_view name) const;

 private:
  std::filesystem::path root_;
};

}  // namespace mybook::booktool::serve

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_MEDIA_FILES_H_
