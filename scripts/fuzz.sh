#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time (default 60 s each) on the
# seed corpus and the checked-in regression inputs. Fails on any crash, leak
# or sanitizer report; the input that caused it is left in build/fuzz/crashes.
# Usage: scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
seconds=${1:-60}
bash scripts/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
out=build/fuzz
# The build's messages are shown only when it fails.
if ! cmake --build --preset fuzz -j "$jobs" >"$out.build.log" 2>&1; then
  tail -n 60 "$out.build.log"
  exit 1
fi
"$out/fuzz/seed_corpus" "$out/seeds" >/dev/null
mkdir -p "$out/crashes"
# The save targets write and fsync a file on every run: keep their scratch
# directories in memory where the machine offers it.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
# Each target with its seed set: "name plain" or "name encrypted".
mapfile -t targets < <(sed -n \
  's/^[[:space:]]*mybook_fuzzer(\([a-z_]*\) [^ )]*\( SEEDS \([a-z]*\)\)\{0,1\}).*/\1 \3/p' \
  fuzz/CMakeLists.txt)
for line in "${targets[@]}"; do
  read -r target seeds <<<"$line"
  seeds=${seeds:-plain}
  work="$out/work/$target"
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  if ! "$out/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 \
       "$work" "$out/seeds/$seeds" "fuzz/corpus/$target" 2>"$out/$target.log"; then
    tail -n 40 "$out/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$out/$target.log" | tail -n 2
  fi
done
exit $status
