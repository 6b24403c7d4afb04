// Files as the tool reads and writes them. "-" names stdin or stdout. An
// output file is written as the library saves (the comment on
// CMyBook::BinToFile), replaced only once the command has succeeded; a
// device or pipe is written directly; nothing the user named is removed.
// Inputs are files or pipes, never directories or devices, and each kind is
// read up to its limit. Paths are taken as the library takes them: a
// backslash separates names as a slash does. Every failure is a BookError
// naming the file and the system's reason.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_H_
#define MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <memory>
#include <streambuf>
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

// Whether a C library that opens files by a name of chars (gettext's) opens
// `path` as the tool has it: always where names are bytes; on Windows,
// whose C runtime reads such a name in the ANSI code page, when it is ASCII.
bool CharNameOpens(const std::string& path);

// "cannot write stdout: REASON", for the reason `console` keeps of the
// failure of its stdout.
std::string StdoutFailure(const Console& console);

// Throws BookError when writing `output` would write over one of `inputs`:
// the same regular file, through any link, or "-" for stdin and stdout.
void RefuseOutputOverInput(const std::string& output,
                           const std::vector<std::string>& inputs);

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

  // Throws BookError once a write has failed.
  void Write(const void* data, std::size_t n);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Put(const unsigned char* bytes, std::size_t n) override { Write(bytes, n); }

  // Finishes the file: a temporary replaces its target now. Throws
  // BookError when any write failed; the target is then as it was.
  void Commit();

  // From now on a write that would take the output past `bytes` in all
  // throws BookError(message) instead, writing none of its bytes; a file's
  // temporary is then never committed, so its target stays as it was.
  void Limit(std::uint64_t bytes, std::string message);

 private:
  std::uint64_t written_ = 0;
  std::uint64_t limit_ = UINT64_MAX;
  std::string limit_message_;
  std::string path_;
  const Console* console_ = nullptr;
  std::ostream* stream_ = nullptr;
  std::unique_ptr<OutputStream> file_;
};

// An ostream whose bytes go to `sink` in blocks. What the sink throws comes
// out of the write that made the block go, or of flush().
class SinkStream final : public std::ostream {
 public:
  explicit SinkStream(ByteSink* sink);
  ~SinkStream() override;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

// The most the tool reads of one kind of input, and the input's name in
// the message that refuses more.
struct InputLimit {
  std::uint64_t bytes;
  const char* noun;  // "a book", "a password file"
};
extern const InputLimit kBookInput;      // the library's own limit
extern const InputLimit kJsonInput;      // 4 GiB - 1, as the README says
extern const InputLimit kTableInput;     // 4 GiB - 1, as for JSON
extern const InputLimit kPasswordInput;  // 4 KiB

// What a named input is: a regular file, with its size, or a pipe that can
// only be read as a stream. Throws BookError when it cannot be opened, is
// a directory or device, or a regular file beyond `limit`.
struct InputKind {
  bool regular = false;
  std::uint64_t size = 0;
};
InputKind InspectInput(const std::string& path, const InputLimit& limit);

// An input ("-": stdin) read as a stream, up to its limit. Throws
// BookError when it cannot be opened; Check() throws when a read failed or
// the input went on past its limit, where the stream itself just ended.
class BoundedInput {
 public:
  BoundedInput(const std::string& path, const Console& console, const InputLimit& limit);
  ~BoundedInput();
  BoundedInput(const BoundedInput&) = delete;
  BoundedInput& operator=(const BoundedInput&) = delete;

  std::istream& stream() { return stream_; }
  // The first bytes of what is left to read, still left to read.
  std::string_view Peek();
  void Check() const;

  class Buffer;  // also reads ReadWholeFile's input

 private:
  std::string path_;
  InputLimit limit_;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_;
};

// A regular file mapped into memory for reading, or nothing: a pipe or
// stdin cannot be mapped. Throws BookError as InspectInput does.
class MappedFile {
 public:
  MappedFile(const std::string& path, const InputLimit& limit);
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

// The whole contents of `path` ("-": stdin), up to `limit`. Throws
// BookError, naming the file `shown` ("the password file X").
std::vector<unsigned char> ReadWholeFile(const std::string& path,
                                         const Console& console,
                                         const InputLimit& limit,
                                         const std::string& shown);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TOOL_FILES_H_
