// The limit of any operation that writes a file: `n` bytes from a buffer to
// a new file, with `durable` as a save makes it (a temporary file, fsync and
// rename). Shared by the benchmark programs.
#ifndef MYBOOK_BENCH_WRITE_LIMIT_H_
#define MYBOOK_BENCH_WRITE_LIMIT_H_

#include <benchmark/benchmark.h>

#include <cstddef>

namespace mybook::bench {

void WriteLimit(benchmark::State& state, std::size_t n, bool durable);

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_WRITE_LIMIT_H_
