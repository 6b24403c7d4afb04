#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: each operation beside its
# limit in interleaved rounds, then the tables of ratios against the targets,
# with the allocator's defaults. Exits non-zero when a target is missed.
# A second, shorter pass measures loads and copies again with glibc told to
# keep freed memory (a tuned allocator); it decides nothing. Extra arguments
# go to Google Benchmark (e.g. --benchmark_filter=Load).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
status=0
build/bench/bench/book_bench "$@" || status=$?
tuned=glibc.malloc.trim_threshold=1073741824
printf '\n## Tuned allocator: GLIBC_TUNABLES=%s\n\n' "$tuned"
GLIBC_TUNABLES=$tuned build/bench/bench/book_bench \
  --benchmark_filter='^(Load|LoadNew|ReadLimit|ReadFreshLimit|Copy|CopyFreshLimit|LoadInTurn)/' \
  "$@" || true
exit "$status"
