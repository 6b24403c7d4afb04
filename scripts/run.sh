#!/usr/bin/env bash
# Installs what is missing, builds, and shows the tool at work: compiles the
# sample book from examples/sample_book.json, then prints its info, checks
# it, lists it, dumps it and pages it. Each step starts under a heading, the
# build shows its own progress, and the end says where booktool is and how
# to run it from any directory. Every line fits 100 columns.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/columns.sh

step() { printf '\n== %s\n' "$*"; }

step "packages the build needs (scripts/install-deps.sh; nothing to do when all are there)"
bash scripts/install-deps.sh
step "configure: cmake --preset default (build/default)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --preset default >"$log" 2>&1 || { cat "$log"; exit 1; }
step "build: cmake --build --preset default, $jobs jobs at once"
# The build's own progress: Ninja's one line rewritten in place on a
# terminal, else a line per stage.
fitted cmake --build --preset default -j "$jobs"

tool=build/default/tools/booktool/booktool
book=build/default/sample_book.dat
step "booktool build examples/sample_book.json -o $book"
"$tool" build examples/sample_book.json -o "$book"
step "booktool info $book"
"$tool" info "$book"
step "booktool check $book"
"$tool" check "$book"
# The example host walks the tree and reads the strings through CMyBook.
step "examples/list_lessons $book (the example host, through CMyBook)"
build/default/examples/list_lessons "$book"
step "booktool dump $book -o build/default/sample_book.txt"
"$tool" dump "$book" -o build/default/sample_book.txt
echo "text report: build/default/sample_book.txt (UTF-16LE)"
step "booktool html $book -o build/default/sample_book.html"
"$tool" html "$book" -o build/default/sample_book.html
echo "page to read in a browser: build/default/sample_book.html"

step "booktool is $(pwd)/$tool"
cat <<EOF
To run it from any directory, install it for yourself (into ~/.local/bin, its libraries into
~/.local/lib) and put that directory on PATH:
  cmake --install build/default --prefix ~/.local && export PATH="\$HOME/.local/bin:\$PATH"
Debian's ~/.profile puts ~/.local/bin on PATH at the next login once it exists.
EOF
