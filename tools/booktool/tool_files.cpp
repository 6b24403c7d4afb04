// The parts of the tool's files that are the same on every platform.
#include "tools/booktool/tool_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>

#include <utf8.h>

#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files_internal.h"

namespace mybook::booktool {

std::string Reason(int error) {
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

std::string OpenFailure(const std::string& path) {
  return "cannot open " + ShownName(path) + ": " + Reason(errno);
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

void OutputFile::Write(const void* data, std::size_t n) {
  if (stream_) {
    stream_->write(static_cast<const char*>(data),
                   static_cast<std::streamsize>(n));
  } else {
    file_->Write(data, n);
  }
}

void OutputFile::Commit() {
  errno = 0;
  if (stream_) {
    stream_->flush();
    if (!*stream_) throw BookError("cannot write stdout: " + Reason(errno));
    return;
  }
  const std::unique_ptr<OutputStream> file = std::move(file_);
  if (!file || !file->Commit()) throw BookError(WriteFailure(path_, errno));
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  const int fd = OpenForReading(path);
  const std::uint64_t size = RegularFileSize(fd);
  if (size <= SIZE_MAX) bytes.reserve(static_cast<std::size_t>(size));
  unsigned char block[64 * 1024];
  for (;;) {
    const long n = ReadSome(fd, block, sizeof(block));
    if (n < 0) {
      const int error = errno;
      CloseFile(fd);
      throw BookError("cannot read " + path + ": " + Reason(error));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  CloseFile(fd);
  return bytes;
}

std::vector<unsigned char> ReadWholeFile(const std::string& path,
                                         const Console& console) {
  if (!IsStandardStream(path)) return ReadFileBytes(path);
  std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(*console.in), {});
  if (console.in->bad()) throw BookError(OpenFailure(path));
  return bytes;
}

}  // namespace mybook::booktool
