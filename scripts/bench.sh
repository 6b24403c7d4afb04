#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: each operation beside its
# limit, then the table of ratios against the targets. Extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=Load).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
status=0
build/bench/bench/book_bench --benchmark_min_time=2 "$@" || status=1
# booktool: export, build, the html page and the diff.
build/bench/bench/tool_bench --benchmark_min_time=2 "$@" || status=1
exit $status
