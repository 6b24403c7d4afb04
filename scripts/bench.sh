#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: each operation of the
# library beside its limit in interleaved rounds, then the tables of ratios
# against the targets, with the allocator's defaults; a second, shorter pass
# measures loads and copies again with glibc told to keep freed memory (a
# tuned allocator), which decides nothing; then the tool's benchmark and
# the editor's and the Python module's.
# Writes docs/performance.md: bench/performance-method.md, the machine and
# the tables of this run, bench/performance-findings.md. Exits non-zero when
# a target is missed. Extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=Load); with them the page is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >/dev/null
bin=build/bench/bench
logs=build/bench/logs
mkdir -p "$logs"
started=$SECONDS
status=0
# Each program's output is shown as it runs and kept for the page.
"$bin/book_bench" "$@" | tee "$logs/book.txt" || status=1
tuned=glibc.malloc.trim_threshold=1073741824
printf '\n## Tuned allocator: GLIBC_TUNABLES=%s\n\n' "$tuned"
GLIBC_TUNABLES=$tuned "$bin/book_bench" \
  --benchmark_filter='^(Load|LoadNew|ReadLimit|ReadTreeLimit|ReadFreshLimit|ReadFreshTreeLimit|Copy|CopyFreshLimit|CopyFreshTreeLimit|LoadInTurn)/' \
  "$@" | tee "$logs/tuned.txt" || true
# booktool: export, build, the html page and the diff.
"$bin/tool_bench" --benchmark_min_time=2 "$@" | tee "$logs/tool.txt" || status=1
# booktool serve: the editor's first lesson and an edit's round trip.
"$bin/serve_bench" "$@" | tee "$logs/serve.txt" || status=1
[ $# -eq 0 ] || exit $status
# The Python module's load and reads, beside CMyBook::Load and booktool.
python=build/bench/bindings/python
if compgen -G "$python/mybook*.so" >/dev/null; then
  python3 bench/python_bench.py build/bench | tee "$logs/python.txt" || status=1
else
  echo "the Python module was not built: its rows are left out" | tee "$logs/python.txt"
fi

# The tables and the lines that say what they measured, without Google
# Benchmark's own report; a blank line before each, as Markdown wants.
tables() {
  awk '/^\|/ { if (!in_table) print ""; in_table = 1; print; next }
       { in_table = 0 }
       /^(Without the tree in the limit:|peak heap of |[a-z]+ book: )/ {
         print ""; print }' "$1"
}
thp=$(sed -n 's/.*\[\(.*\)\].*/\1/p' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || true)
verdict="every target met"
[ $status -eq 0 ] || verdict="a target missed"
{
  cat bench/performance-method.md
  printf '\n## One run\n\n'
  printf 'One run of `bash scripts/bench.sh` on %s, on a %s-core %s machine (%s, g++ %s, %s, Linux %s, transparent huge pages on `%s`). It took %s minutes and exited %s (%s):\n' \
    "$(date -u +%Y-%m-%d)" "$(nproc)" "$(uname -m)" \
    "$(. /etc/os-release && echo "$PRETTY_NAME")" "$(g++ -dumpfullversion)" \
    "$(openssl version | cut -d' ' -f1-2)" "$(uname -r)" "${thp:-unknown}" \
    $(((SECONDS - started + 30) / 60)) "$status" "$verdict"
  printf '\n%s\n' "$(grep -m1 '^books: ' "$logs/book.txt" | sed 's/; *$//')"
  tables "$logs/book.txt"
  printf '\nThe tuned pass (GLIBC_TUNABLES=%s):\n' "$tuned"
  tables "$logs/tuned.txt"
  printf '\nbooktool (`bench/tool_bench`), from the same run:\n'
  tables "$logs/tool.txt"
  printf '\nbooktool serve (`bench/serve_bench`), from the same run:\n'
  tables "$logs/serve.txt"
  printf '\nThe Python module (`bench/python_bench.py`), from the same run:\n'
  tables "$logs/python.txt"
  grep -m1 '^the Python module was not built' "$logs/python.txt" || true
  echo
  cat bench/performance-findings.md
} >docs/performance.md
echo "bench: docs/performance.md written"
exit $status
