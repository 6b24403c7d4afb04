// Which file a path names, so that the tool can tell a file that a save
// replaced from the one it left in place.
#ifndef MYBOOK_TOOLS_BOOKTOOL_FILE_IDENTITY_H_
#define MYBOOK_TOOLS_BOOKTOOL_FILE_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace mybook::booktool {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
};

// The identity of the regular file at `utf8_path`; nothing when the path
// names no regular file.
std::optional<FileIdentity> IdentityOf(const std::string& utf8_path);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_FILE_IDENTITY_H_
