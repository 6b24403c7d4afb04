// Files as the tool reads and writes them. "-" names stdin or stdout. An
// output file is written as the library saves: into a temporary beside it
// that replaces it only once complete, through a link to the file it names;
// a device or pipe is written directly; nothing the user named is removed.
// Every failure is a BookError naming the file and the system's reason.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_H_

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/MyBook.h"
#include "image/byte_sink.h"
#include "platform/output_stream.h"
#include "tools/booktool/console.h"

namespace mybook::booktool {

// `path` as messages name it.
std::string ShownName(const std::string& path);

// The UTF-16 path the library takes for the UTF-8 `path`. Throws
// UsageError for a path that is not UTF-8.
std::basic_string<MyBookChar> LibraryPath(const std::string& path);

// "cannot open PATH: REASON" for the current errno.
std::string OpenFailure(const std::string& path);

// Also a ByteSink, so that the library's writers format straight into it.
class OutputFile final : public ByteSink {
 public:
  enum Kind { kText, kBinary };

  // Throws the UsageError the constructor would for binary output to a
  // terminal: asked before anything is read or prompted for.
  static void RefuseTerminal(const std::string& path, const Console& console,
                             Kind kind);

  // Throws UsageError for binary output to a terminal, BookError when the
  // file cannot be opened.
  OutputFile(const std::string& path, const Console& console, Kind kind);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t n);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Put(const unsigned char* bytes, std::size_t n) override { Write(bytes, n); }

  // Finishes the file: a temporary replaces its target now. Throws
  // BookError when any write failed; the target is then as it was.
  void Commit();

 private:
  std::string path_;
  std::ostream* stream_ = nullptr;
  std::unique_ptr<OutputStream> file_;
};

// What a named input is: a regular file, with its size, or another kind
// (a pipe, a device) that can only be read as a stream. Throws BookError
// when it cannot be opened or is a directory.
struct InputKind {
  bool regular = false;
  std::uint64_t size = 0;
};
InputKind InspectInput(const std::string& path);

// The stream of `path` ("-": stdin), opened into `file` when it is not
// stdin. Throws BookError.
std::istream& OpenInput(const std::string& path, const Console& console,
                        std::ifstream* file);

// A regular file mapped into memory for reading, or nothing: a pipe, a
// device or stdin cannot be mapped. Throws BookError when the file cannot
// be opened.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool mapped() const { return data_ != nullptr || mapped_empty_; }
  const char* data() const { return data_ ? data_ : ""; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_empty_ = false;
};

// The whole contents of `path` ("-": stdin). Throws BookError.
std::vector<unsigned char> ReadWholeFile(const std::string& path,
                                         const Console& console);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_H_
