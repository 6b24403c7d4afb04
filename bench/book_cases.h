// The cases of book_bench, one source per operation: each runs the library's
// operation on a book, or the limit that bounds it, for Google Benchmark.
// The loads, the copy and the saves run their limit beside them (see
// bench/beside_limit.h); the limits named alone run in cases of their own.
#ifndef MYBOOK_BENCH_BOOK_CASES_H_
#define MYBOOK_BENCH_BOOK_CASES_H_

#include <benchmark/benchmark.h>

#include "bench/beside_limit.h"

namespace mybook::bench {

// load_cases.cpp
void Load(benchmark::State& state, const Book* b);  // beside ReadTreeLimit
void ReadLimit(benchmark::State& state, const Book* b);
void LoadNew(benchmark::State& state, const Book* b);  // beside ReadFreshTreeLimit
void ReadFreshLimit(benchmark::State& state, const Book* b);
void LoadInTurn(benchmark::State& state, const Book* b);
void LoadEncrypted(benchmark::State& state, const Book* b);  // beside DecryptLimit
void Unload(benchmark::State& state, const Book* b);  // beside FreeTreeLimit

// copy_cases.cpp
void Copy(benchmark::State& state, const Book* b);  // beside CopyFreshTreeLimit
void CopyFreshLimit(benchmark::State& state, const Book* b);

// dump_cases.cpp
void Format(benchmark::State& state, const Book* b);
void FormatLimit(benchmark::State& state, const Book* b);
void Dump(benchmark::State& state, const Book* b, const Place* place);  // beside WriteLimit
void DumpInTurn(benchmark::State& state, const Book* b, const Place* place);

// save_cases.cpp
// Beside DurableWriteTreeLimit; `grow` adds a sentence, so that the pool
// moves behind the longer record region.
void SaveBook(benchmark::State& state, const Book* b, const Place* place, bool grow);
void DurableWriteLimit(benchmark::State& state, const Book* b, const Place* place);

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_BOOK_CASES_H_
