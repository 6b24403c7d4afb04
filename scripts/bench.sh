#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: each operation beside its
# limit in interleaved rounds, then the tables of ratios against the targets.
# Exits non-zero when a target is missed. Extra arguments go to Google
# Benchmark (e.g. --benchmark_filter=Load).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
build/bench/bench/book_bench "$@"
