#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: each operation of the
# library beside its limit in interleaved rounds, then the tables of ratios
# against the targets, with the allocator's defaults; a second, shorter pass
# measures loads and copies again with glibc told to keep freed memory (a
# tuned allocator), which decides nothing; then the tool's benchmark.
# Exits non-zero when a target is missed. Extra arguments go to Google
# Benchmark (e.g. --benchmark_filter=Load).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >/dev/null
status=0
build/bench/bench/book_bench "$@" || status=1
tuned=glibc.malloc.trim_threshold=1073741824
printf '\n## Tuned allocator: GLIBC_TUNABLES=%s\n\n' "$tuned"
GLIBC_TUNABLES=$tuned build/bench/bench/book_bench \
  --benchmark_filter='^(Load|LoadNew|ReadLimit|ReadTreeLimit|ReadFreshLimit|ReadFreshTreeLimit|Copy|CopyFreshLimit|CopyFreshTreeLimit|LoadInTurn)/' \
  "$@" || true
# booktool: export, build, the html page and the diff.
build/bench/bench/tool_bench --benchmark_min_time=2 "$@" || status=1
exit $status
