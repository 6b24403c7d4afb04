#!/usr/bin/env bash
# Holds the second reader of the book format (format/mybook.ksy, compiled
# with the pinned kaitai-struct-compiler and run on Node) against the
# library's (booktool export and info) over the fuzz corpora, the sample
# book, the test sample books, the tool's test books, random books and any
# books given; fails on any difference. Books the library refuses are
# listed with what the second reader does with them.
#
# Usage: scripts/format-check.sh [BOOK...]
#   MYBOOK_FORMAT_SEED   the random books' seed (printed on every run)
#   MYBOOK_FORMAT_RANDOM how many random books (40 by default)
set -euo pipefail
given=()
for book in "$@"; do given+=("$(realpath "$book")"); done
cd "$(dirname "$0")/.."
source scripts/jobs.sh

# Node and npm: Debian's, where the machine has none of its own.
needed=()
command -v node >/dev/null || needed+=(nodejs)
command -v npm >/dev/null || needed+=(npm)
[ ${#needed[@]} -eq 0 ] || bash scripts/install-deps.sh "${needed[@]}"
(cd format && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# booktool and the test sample books' writer, from build/default when it is
# there; the build's messages are shown only when it fails.
build=build/default
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
fi
if ! cmake --build "$build" -j "$jobs" \
     --target booktool seed_corpus mybook_sample_book >"$build/format-check.build.log" 2>&1; then
  tail -n 60 "$build/format-check.build.log"
  exit 1
fi

work="$build/format-check"
rm -rf "$work"
mkdir -p "$work"
"$build/fuzz/seed_corpus" "$work/samples" >/dev/null
# The tool's test books: the one checked in, and those of its documents.
booktool="$build/tools/booktool/booktool"
mkdir -p "$work/tool-books"
cp tools/booktool/testdata/*.dat "$work/tool-books/"
for doc in tools/booktool/testdata/*.json; do
  "$booktool" build "$doc" -o "$work/tool-books/$(basename "$doc" .json).built"
done

args=(--booktool "$booktool" --work "$work"
      --random "${MYBOOK_FORMAT_RANDOM:-40}"
      --label "fuzz corpora" fuzz/corpus
      --label "sample book" "$build/examples/sample_book.dat"
      --label "test sample books" "$work/samples/plain"
      --label "tool test books" "$work/tool-books")
[ -n "${MYBOOK_FORMAT_SEED:-}" ] && args+=(--seed "$MYBOOK_FORMAT_SEED")
[ ${#given[@]} -eq 0 ] || args+=(--label "given" "${given[@]}")
node format/check_books.js "${args[@]}"
