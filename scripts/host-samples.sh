#!/usr/bin/env bash
# Builds and runs the C interface's hosts in other languages
# (examples/hosts: C# under Mono, Free Pascal in Delphi mode, Node.js with
# koffi) against the runtime libraries alone, installed into a scratch
# prefix (libmybook_c.so.0, without the development package's unversioned
# link name), on the sample book and on a book of English beyond ASCII.
# Each must print what booktool export says of the key sentences.
# Usage: scripts/host-samples.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
src=$(pwd)
needed=(mono-mcs mono-runtime fp-compiler)
command -v node >/dev/null || needed+=(nodejs)
command -v npm >/dev/null || needed+=(npm)
bash scripts/install-deps.sh "${needed[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/mybook-hosts.XXXXXX")
trap 'rm -rf "$work"' EXIT
passes=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }

echo "== the libraries, and the runtime component alone in $work/prefix"
build=build/default
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh
  quiet cmake --preset default
fi
quiet cmake --build "$build" -j "$jobs" --target mybook_c booktool
quiet cmake --install "$build" --prefix "$work/prefix" --component runtime
lib=$(dirname "$(find "$work/prefix" -name 'libmybook_c.so.0' | head -n 1)")
[ -e "$lib/libmybook_c.so.0" ] && [ ! -e "$lib/libmybook_c.so" ] ||
  { echo "FAIL: the runtime component's libraries: $(ls "$lib")"; exit 1; }
booktool=$build/tools/booktool/booktool

# The books, and what each host must print of them: LESSON.SENTENCE: English.
"$booktool" build examples/sample_book.json -o "$work/sample.dat"
cat >"$work/beyond.json" <<'JSON'
{"BookId": 9, "Lessons": [
  {"KeySentences": []},
  {"KeySentences": [{"English": "Café, naïve façade"}, {"English": ""},
                    {"English": "Smile 😀, 你好"}]}]}
JSON
"$booktool" build "$work/beyond.json" -o "$work/beyond.dat"
books=("$work/sample.dat" "$work/beyond.dat")
cat >"$work/expected.py" <<'PY'
import json, sys
for l, lesson in enumerate(json.load(sys.stdin)["Lessons"], 1):
    for i, s in enumerate(lesson["KeySentences"], 1):
        print(f"{l}.{i}: {s['English']['Text']}")
PY
for book in "${books[@]}"; do
  "$booktool" export "$book" | python3 "$work/expected.py" >"$book.expected"
done

# run NAME COMMAND...: the host on every book, against the expected lines;
# a host that runs a minute (a count that wrapped) has failed.
run() {
  local name=$1 book; shift
  for book in "${books[@]}"; do
    if LD_LIBRARY_PATH=$lib timeout 60 "$@" "$book" >"$book.$name" 2>"$work/stderr" &&
       cmp -s "$book.expected" "$book.$name"; then
      pass "$name lists $(basename "$book")"
    else
      fail "$name on $(basename "$book"):"; diff "$book.expected" "$book.$name" || true
      cat "$work/stderr"
    fi
  done
  # A missing book: the status's name on stderr, status 1.
  local status=0
  LD_LIBRARY_PATH=$lib timeout 60 "$@" "$work/none.dat" >/dev/null 2>"$work/stderr" || status=$?
  [ $status -eq 1 ] && grep -q MYBOOK_E_NOT_FOUND "$work/stderr" &&
    pass "$name names the status of a missing book" ||
    fail "$name on a missing book: status $status, $(cat "$work/stderr")"
}

echo "== C# (Mono)"
mkdir "$work/cs"
cp examples/hosts/ListKeySentences.cs examples/hosts/ListKeySentences.exe.config "$work/cs/"
if quiet mcs -nologo -warnaserror -out:"$work/cs/ListKeySentences.exe" \
       "$work/cs/ListKeySentences.cs"; then
  run "C#" mono "$work/cs/ListKeySentences.exe"
else
  fail "mcs ListKeySentences.cs"
fi

echo "== Free Pascal, Delphi mode"
mkdir "$work/pas"
if quiet fpc -Mdelphi -Sew -FE"$work/pas" -o"$work/pas/list_key_sentences" \
       examples/hosts/list_key_sentences.pas; then
  run "Pascal" "$work/pas/list_key_sentences"
else
  fail "fpc list_key_sentences.pas"
fi

echo "== Node.js, koffi"
mkdir "$work/node"
cp examples/hosts/list_key_sentences.js examples/hosts/package.json \
   examples/hosts/package-lock.json "$work/node/"
if (cd "$work/node" && quiet npm ci --no-audit --no-fund --loglevel=error); then
  run "Node.js" node "$work/node/list_key_sentences.js"
else
  fail "npm ci (koffi)"
fi

echo "host-samples: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
