/*
 * Times writing `n` bytes to a file, truncated anew in each iteration. The plain form writes
 * straight to the final name; the durable one adds the cost of fsync and rename.
 */
#include "bench/write_limit.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_books.h"

namespace mybook::bench {

void WriteLimit(benchmark::State& state, std::size_t n, bool durable) {
  const std::vector<unsigned char> bytes(n, 0x5A);
  const std::string path = ScratchDir() + "/limit." + std::to_string(n);
  const std::string temp = path + ".tmp";
  for (auto _ : state) {
    const int fd = ::open((durable ? temp : path).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // write may take fewer bytes than asked, so each round resumes at `done`.
    for (std::size_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, bytes.data() + done, n - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    if (durable) ::fsync(fd);
    ::close(fd);
    if (durable) ::rename(temp.c_str(), path.c_str());
  }
  state.SetBytesProcessed(state.iterations() * n);
}

}  // namespace mybook::bench
