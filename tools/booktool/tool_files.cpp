// The parts of the tool's files that are the same on every platform: the
// messages, the bounded reads and the check that no output is an input.
#include "tools/booktool/tool_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <utf8.h>

#include "image/image_layout.h"
#include "tools/booktool/standard_output.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files_internal.h"

namespace mybook::booktool {

// Reads inputs up to a limit and writes outputs that are finished by a commit. Input passes
// through BoundedInput::Buffer, whose stream ends in the same way at a failed read, at the limit
// and at the real end, so the reader has to ask afterwards which it was: through Check(), or as
// ReadWholeFile does for itself. OutputFile counts bytes against its own limit and sends them to a
// stream or a file, while SinkStream gathers an ostream's text into blocks for a ByteSink.
const InputLimit kBookInput = {kMaxBookFileSize, "a book"};
const InputLimit kJsonInput = {0xFFFFFFFFu, "the JSON of a book"};
const InputLimit kTableInput = {0xFFFFFFFFu, "the table of a book"};
const InputLimit kPasswordInput = {4096, "a password file"};

// An `error` of 0 means that no reason was kept, as when the console has no out_buffer.
// kDeviceError is tested first because its text is the tool's own, not strerror's.
std::string Reason(int error) {
  if (error == kDeviceError) return "it is a device, not a file; give a file, a pipe or -";
  return error == 0 ? "input/output error" : std::strerror(error);
}

std::string WriteFailure(const std::string& path, int error) {
  return "cannot write " + ShownName(path) + ": " + Reason(error);
}

std::string ShownName(const std::string& path) {
  return IsStandardStream(path) ? kStdinName : path;
}

std::basic_string<MyBookChar> LibraryPath(const std::string& path) {
  std::basic_string<MyBookChar> path16;
  try {
    utf8::utf8to16(path.begin(), path.end(), std::back_inserter(path16));
  } catch (const utf8::exception&) {
    throw UsageError(path + ": the file name is not valid UTF-8");
  }
  return path16;
}

std::string StdoutFailure(const Console& console) {
  return "cannot write stdout: " +
         Reason(console.out_buffer ? console.out_buffer->error() : 0);
}

void RefuseOutputOverInput(const std::string& output,
                           const std::vector<std::string>& inputs) {
  FileId out;
  if (output.empty() || !IdentifyFile(output, /*output=*/true, &out) || !out.regular) {
    return;  // a new file, a device or a pipe replaces nothing
  }
  for (const std::string& input : inputs) {
    FileId in;
    if (input.empty() || !IdentifyFile(input, /*output=*/false, &in)) continue;
    // Both numbers have to match, since an index tells files apart only within one device. Names
    // are not compared, so a second link to an input is found too.
    if (in.device != out.device || in.index != out.index) continue;
    const std::string written = IsStandardStream(output) ? "stdout" : output;
    throw BookError("refusing to write " + written + ": it is the input " +
                    ShownName(input) + ", which would be lost; give another output");
  }
}

void OutputFile::RefuseTerminal(const std::string& path, const Console& console,
                                Kind kind) {
  if (IsStandardStream(path) && kind == kBinary && console.out_terminal) {
    throw UsageError(
        "refusing to write binary data to a terminal: redirect stdout "
        "(> FILE) or give -o FILE");
  }
}

OutputFile::~OutputFile() = default;  // an uncommitted temporary goes away

void OutputFile::Limit(std::uint64_t bytes, std::string message) {
  limit_ = bytes;
  limit_message_ = std::move(message);
}

void OutputFile::Write(const void* data, std::size_t n) {
  // Compares with the room left rather than adding, so nothing can overflow: with a limit of 100
  // and 90 written, 10 bytes pass and 11 throw. The min makes the room 0, not a huge wrapped
  // number, when Limit() was set below what is already written. A refused write is not counted.
  if (n > limit_ - std::min(limit_, written_)) throw BookError(limit_message_);
  written_ += n;
  if (stream_) {
    stream_->write(static_cast<const char*>(data),
                   static_cast<std::streamsize>(n));
    if (!*stream_) throw BookError(StdoutFailure(*console_));
  } else {
    file_->Write(data, n);
  }
}

void OutputFile::Commit() {
  // Cleared so that a failure that sets no errno is reported as a plain input/output error, not
  // with a reason left from an earlier call.
  errno = 0;
  if (stream_) {
    stream_->flush();
    if (!*stream_) throw BookError(StdoutFailure(*console_));
    return;
  }
  // Taking the file out of the member makes this final: a later Write would find no file, and a
  // second Commit throws. The errno is read for the message before `file` is destroyed.
  const std::unique_ptr<OutputStream> file = std::move(file_);
  if (!file || !file->Commit()) throw BookError(WriteFailure(path_, errno));
}

class SinkStream::Buffer final : public std::streambuf {
 public:
  explicit Buffer(ByteSink* sink) : sink_(sink) { setp(block_, block_ + sizeof block_); }

 protected:
  // Drains first, so that `c` has room as the first byte of the empty block. Called with eof it
  // only drains, and not_eof keeps that from looking like a failure.
  int_type overflow(int_type c) override {
    Drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    Drain();
    return 0;
  }

 private:
  void Drain() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    // Reset before Put, which may throw: the block then counts as empty, and a later flush does
    // not send the same bytes twice. The bytes themselves stay in block_ for the call below.
    setp(block_, block_ + sizeof block_);
    sink_->Put(reinterpret_cast<const unsigned char*>(block_), n);
  }

  ByteSink* sink_;
  char block_[64 * 1024];
};

SinkStream::SinkStream(ByteSink* sink)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(sink)) {
  // The base is constructed before buffer_, so it starts with no buffer, which sets badbit.
  // Setting the buffer clears that bit; only then can exceptions() be called without throwing at
  // once. With badbit in the mask, the ostream rethrows what the sink threw instead of swallowing
  // it.
  rdbuf(buffer_.get());
  exceptions(std::ios::badbit);
}

SinkStream::~SinkStream() = default;  // what was not flushed is dropped

namespace {

std::string OpenFailure(const std::string& shown, int error) {
  return "cannot open " + shown + ": " + Reason(error);
}

int Open(const std::string& path, const std::string& shown, bool nonblocking = false) {
  int error = 0;
  const int fd = OpenForReading(path, &error, nonblocking);
  if (fd < 0) throw BookError(OpenFailure(shown, error));
  return fd;
}

std::string TooLarge(const std::string& shown, const InputLimit& limit) {
  return shown + " is larger than " + limit.noun + " may be (" +
         std::to_string(limit.bytes) + " bytes)";
}

}  // namespace

InputKind InspectInput(const std::string& path, const InputLimit& limit) {
  // Without blocking, so that a pipe with no writer yet does not hang here.
  const int fd = Open(path, path, /*nonblocking=*/true);
  InputKind kind;
  kind.regular = IsRegularFile(fd, &kind.size);
  CloseFile(fd);
  // Only a regular file has a size to judge beforehand; a pipe's limit is met while it is read.
  if (kind.regular && kind.size > limit.bytes) throw BookError(TooLarge(path, limit));
  return kind;
}

// Returns a descriptor the caller has to close, or -1 when the input is to be read as a stream
// instead. What InspectInput refuses is thrown, not returned as -1.
int OpenToMap(const std::string& path, const InputLimit& limit, std::uint64_t* size) {
  if (IsStandardStream(path) || !InspectInput(path, limit).regular) return -1;
  int error = 0;
  const int fd = OpenForReading(path, &error);
  if (fd < 0) return -1;  // gone since: read as a stream, which says why
  // Asked again of this descriptor, because the path was opened a second time and may by now name
  // another file or a larger one.
  if (!IsRegularFile(fd, size) || *size > limit.bytes) {
    CloseFile(fd);
    return -1;
  }
  return fd;
}

// Reads a descriptor or another stream buffer in blocks, and ends the
// stream at the limit, noting that there was more.
class BoundedInput::Buffer final : public std::streambuf {
 public:
  // Owns `fd` and closes it; `source`, read when `fd` is negative, is only borrowed.
  Buffer(int fd, std::streambuf* source, std::uint64_t limit)
      : fd_(fd), source_(source), left_(limit) {}
  ~Buffer() override {
    if (fd_ >= 0) CloseFile(fd_);
  }
  int error() const { return error_; }
  bool failed() const { return failed_; }
  // Fills the block only when nothing is left in it and does not move the read position. The view
  // points into block_, so it holds until the next refill, and it is empty at the end of the
  // input.
  std::string_view Peek() {
    if (gptr() == egptr()) underflow();
    return std::string_view(gptr(), static_cast<std::size_t>(egptr() - gptr()));
  }
  bool over_limit() const { return over_limit_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Both states are final: once one is set, no further read is tried.
    if (failed_ || over_limit_) return traits_type::eof();
    // One byte past the limit tells a longer input from one that ends there.
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(sizeof(block_), left_ + 1));
    long n = 0;
    if (fd_ >= 0) {
      errno = 0;
      n = ReadSome(fd_, block_, want);
      if (n < 0) {
        error_ = errno;
        failed_ = true;
        return traits_type::eof();
      }
    } else {
      n = static_cast<long>(source_->sgetn(reinterpret_cast<char*>(block_),
                                           static_cast<std::streamsize>(want)));
    }
    if (n == 0) return traits_type::eof();
    // With 10 bytes left, 11 are asked for. An input of exactly 10 is handed out, leaves 0, and
    // the next read of 1 byte finds the end; a longer one can return 11, and then none of that
    // block is handed out.
    if (static_cast<std::uint64_t>(n) > left_) {
      over_limit_ = true;
      return traits_type::eof();
    }
    left_ -= static_cast<std::uint64_t>(n);
    char* begin = reinterpret_cast<char*>(block_);
    setg(begin, begin, begin + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  std::streambuf* source_;
  std::uint64_t left_;
  unsigned char block_[64 * 1024];
  int error_ = 0;
  bool failed_ = false;
  bool over_limit_ = false;
};

BoundedInput::BoundedInput(const std::string& path, const Console& console,
                           const InputLimit& limit)
    : path_(path), limit_(limit), stream_(nullptr) {
  const bool standard = IsStandardStream(path);
  const int fd = standard ? -1 : Open(path, path);
  buffer_ = std::make_unique<Buffer>(fd, standard ? console.in->rdbuf() : nullptr,
                                     limit.bytes);
  // The stream starts without a buffer because buffer_ is filled only in this body; setting it
  // also clears the badbit that the null one caused.
  stream_.rdbuf(buffer_.get());
}

BoundedInput::~BoundedInput() = default;

std::string_view BoundedInput::Peek() { return buffer_->Peek(); }

// Knows only what the reads so far have met, so it is to be called after the stream has ended.
void BoundedInput::Check() const {
  if (buffer_->failed()) {
    throw BookError("cannot read " + ShownName(path_) + ": " + Reason(buffer_->error()));
  }
  if (buffer_->over_limit()) throw BookError(TooLarge(ShownName(path_), limit_));
}

std::vector<unsigned char> ReadWholeFile(const std::string& path,
                                         const Console& console,
                                         const InputLimit& limit,
                                         const std::string& shown) {
  std::vector<unsigned char> bytes;
  const bool standard = IsStandardStream(path);
  const int fd = standard ? -1 : Open(path, shown);
  std::uint64_t size = 0;
  if (fd >= 0 && IsRegularFile(fd, &size)) {
    if (size > limit.bytes) {
      // Closed by hand, since the Buffer that takes over the descriptor is not built yet.
      CloseFile(fd);
      throw BookError(TooLarge(shown, limit));
    }
    bytes.reserve(static_cast<std::size_t>(size));
  } else {
    // A small limit (a password file's) is room enough for all of it from
    // the start, so that no growing leaves a copy in freed memory.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit.bytes, 64 * 1024)));
  }
  BoundedInput::Buffer buffer(fd, standard ? console.in->rdbuf() : nullptr, limit.bytes);
  bytes.assign(std::istreambuf_iterator<char>(&buffer), {});
  // A failed or cut-off read ended the copy above like a normal end, so `bytes` may be incomplete
  // until both checks pass.
  if (buffer.failed()) throw BookError("cannot read " + shown + ": " + Reason(buffer.error()));
  if (buffer.over_limit()) throw BookError(TooLarge(shown, limit));
  return bytes;
}

}  // namespace mybook::booktool
