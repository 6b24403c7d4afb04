// The files, faults and copies of bench/beside_limit.h.
#include "bench/beside_limit.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mybook::bench {

// The size stays 0 until the caller sets it, and Contents reads only as many bytes as the size
// says.
File FileAt(const std::string& path) { return {path, test::Path16(path), 0}; }

void ReadWhole(const std::string& path, unsigned char* into, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A read may return less than asked, so the loop goes on from where it stopped; end of file or
  // an error ends it and leaves the rest of the buffer as it was.
  for (std::size_t done = 0; done < n;) {
    const ssize_t got = ::read(fd, into + done, n - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

void WriteAll(int fd, const unsigned char* bytes, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::write(fd, bytes + done, n - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
}

void WriteFile(const std::string& path, const Contents& contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  WriteAll(fd, contents.data(), contents.size());
  ::close(fd);
}

void QuietDisk(benchmark::State& state, const std::string& unlink_path) {
  state.PauseTiming();
  // Unlinked before the sync, so that the removal is written back outside the timing too.
  if (!unlink_path.empty()) ::unlink(unlink_path.c_str());
  ::sync();
  state.ResumeTiming();
}

void SetBytes(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// A running total for the whole process, so callers subtract two readings.
long MinorFaults() {
  rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Trims before it counts, so that the trim's own faults fall before the starting value.
long SettledFaults() {
  ::malloc_trim(0);
  return MinorFaults();
}

std::vector<File> CopiesOf(const Book& b) {
  // Read once, for all the copies.
  const Contents bytes(b.plain);
  std::vector<File> copies;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(FileAt(b.plain.path + "." + std::to_string(i)));
    WriteFile(copies.back().path, bytes);
  }
  return copies;
}

}  // namespace mybook::bench
