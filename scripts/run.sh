#!/usr/bin/env bash
# Installs what is missing, builds, and shows the tool at work: compiles the
# sample book from examples/sample_book.json, then prints its info and checks
# it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" >/dev/null
tool=build/default/tools/booktool/booktool
book=build/default/sample_book.dat
"$tool" build examples/sample_book.json -o "$book"
"$tool" info "$book"
"$tool" check "$book"
# The example host walks the tree and reads the strings through CMyBook.
build/default/examples/list_lessons "$book"
"$tool" dump "$book" -o build/default/sample_book.txt
echo "text report: build/default/sample_book.txt (UTF-16LE)"
"$tool" html "$book" -o build/default/sample_book.html
echo "page to read in a browser: build/default/sample_book.html"
