#!/usr/bin/env bash
# booktool serve in a real browser: Debian's chromium, headless, driven by
# puppeteer-core (scripts/editor/) as a book maker edits lesson 1 of the
# sample book: a new Chinese text, a sentence added, one removed, one
# moved, the lesson's title, an English text emptied (its lint finding
# appears beside it) and mended (the finding goes), a wave file played, an
# edit undone, a stale tab's save refused, Ctrl+S. Then `booktool diff` of
# the original and the saved book shows exactly those changes, and check
# and lint pass it. The same on an encrypted book, saved encrypted with its
# password. Then the refusals, each with the book's bytes unchanged: a
# wrong Host, no token, a foreign Origin, a form, media names out of the
# media directory, 100 MB announced, a save after the file changed on
# disk; and Ctrl-C with edits unsaved says so before it ends.
#
# Usage: scripts/editor_test.sh [--screenshot]
#   --screenshot  also pictures the editor into docs/editor_*.png
# Where chromium cannot be installed the test is skipped, with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

screenshot=no
[ "${1:-}" = "--screenshot" ] && screenshot=yes

out=$PWD/build/editor
rm -rf "$out"
mkdir -p "$out"
needed=(chromium fonts-wqy-microhei curl)
command -v node >/dev/null || needed+=(nodejs)
command -v npm >/dev/null || needed+=(npm)
if ! bash scripts/install-deps.sh "${needed[@]}" >"$out/install.log" 2>&1; then
  echo "editor test skipped: chromium cannot be installed: $(tail -n 1 "$out/install.log")"
  exit 0
fi
(cd scripts/editor && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
if [ ! -x build/default/tools/booktool/booktool ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target booktool >/dev/null
fi
tool=$PWD/build/default/tools/booktool/booktool

failures=0
expect() {  # expect DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

server_pid=""
stop_server() {
  [ -z "$server_pid" ] && return 0
  kill -INT "$server_pid" 2>/dev/null || true
  sleep 0.3
  kill -INT "$server_pid" 2>/dev/null || true  # a second Ctrl-C drops unsaved edits
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
trap stop_server EXIT

# start_server DIR ARGS...: booktool serve ARGS in DIR; sets $url and $port.
start_server() {
  local dir=$1; shift
  (cd "$dir" && exec "$tool" serve --no-open "$@" >"$dir/serve.out" 2>"$dir/serve.err") &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/serve.out" ] && break
    sleep 0.1
  done
  url=$(head -n 1 "$dir/serve.out")
  port=$(sed -n 's|^http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' <<<"$url")
  [ -n "$port" ] || { echo "FAILED: booktool serve printed no address"; cat "$dir/serve.err"; exit 1; }
}

# A wave file of a quarter second of tone, named in other letter case than
# the book names it (k101.wav): found as lint finds media.
make_media() {
  mkdir -p "$1"
  python3 - "$1/K101.WAV" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 8))) for i in range(2000)))
w.close()
PY
}

# edit_book NAME [-e]: the browser's scenario on a copy of the sample book.
edit_book() {
  local name=$1; shift
  local dir=$out/$name
  mkdir -p "$dir"
  if [ "${1:-}" = -e ]; then
    "$tool" build examples/sample_book.json --encrypt --password-file "$out/password" \
      -o "$dir/orig.dat"
  else
    "$tool" build examples/sample_book.json -o "$dir/orig.dat"
  fi
  cp "$dir/orig.dat" "$dir/work.dat"
  make_media "$dir/media"
  start_server "$dir" --media media "$@" work.dat
  local shots=""
  [ "$screenshot" = yes ] && [ "$name" = plain ] && shots=$dir
  expect "$name: the browser's scenario" \
    node scripts/editor/editor_test.js "$url" "$dir/work.dat" $shots
  stop_server
  local diff_args=() check_args=()
  [ "${1:-}" = -e ] && diff_args=(-e) && check_args=(-e)
  (cd "$dir" && "$tool" diff "${diff_args[@]}" orig.dat work.dat >diff.txt) || true
  expect "$name: diff shows exactly the edits" diff -u scripts/editor/expected_diff.txt "$dir/diff.txt"
  expect "$name: check passes the saved book" \
    "$tool" check "${check_args[@]}" "$dir/work.dat" >"$dir/check.txt"
  expect "$name: lint passes the saved book" \
    "$tool" lint "${check_args[@]}" "$dir/work.dat" >"$dir/lint.txt" 2>&1
}

printf 'the editor test' >"$out/password"
export MYBOOK_PASSWORD="the editor test"
edit_book plain
edit_book encrypted -e
expect "encrypted: saved encrypted (refused as a plain book)" \
  bash -c "! '$tool' info '$out/encrypted/work.dat' >/dev/null 2>&1"
expect "encrypted: opens with its password" \
  bash -c "'$tool' info -e '$out/encrypted/work.dat' >/dev/null"
unset MYBOOK_PASSWORD

# ---- Refusals, each leaving the book's bytes as they were ---------------
dir=$out/refusals
mkdir -p "$dir"
"$tool" build examples/sample_book.json -o "$dir/work.dat"
make_media "$dir/media"
printf 'secret' >"$dir/secret.wav"
start_server "$dir" --media media work.dat
token=${url##*token=}
cookie="mybook_session=$token"
origin="http://127.0.0.1:$port"
base="http://127.0.0.1:$port"
sum() { sha256sum "$dir/work.dat" | cut -d' ' -f1; }
original=$(sum)

# refused DESCRIPTION STATUS CURL-ARGS...: curl gets STATUS, the book is unchanged.
refused() {
  local what=$1 status=$2; shift 2
  local got
  got=$(curl -s -o "$dir/answer" -w '%{http_code}' "$@" || true)
  expect "refused: $what ($status), the book unchanged" [ "$got:$(sum)" = "$status:$original" ]
}
edit='{"Version":1,"Ops":[{"Op":"text","Place":{"Kind":"sentence","Lesson":0,"Section":1,"Index":0},"Field":"Chinese","Units":[22351]}]}'
refused "a wrong Host" 421 -H "Host: evil.example:$port" -H "Cookie: $cookie" "$base/api/book"
refused "no token" 403 "$base/"
refused "a foreign Origin" 403 -H "Cookie: $cookie" -H "Origin: http://evil.example" \
  -H 'Content-Type: application/json' --data "$edit" "$base/api/edit"
refused "a form-encoded POST" 415 -H "Cookie: $cookie" -H "Origin: $origin" \
  --data-urlencode "Version=1" "$base/api/save"
refused "a media name with ../" 404 -H "Cookie: $cookie" "$base/api/wave?name=..%2Fsecret.wav"
refused "an absolute media name" 404 -H "Cookie: $cookie" -G \
  --data-urlencode "name=$dir/secret.wav" "$base/api/wave"
# 100 MB announced and none of it sent: the answer comes from the headers.
big=$(exec 3<>"/dev/tcp/127.0.0.1/$port"
      printf 'POST /api/edit HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nCookie: %s\r\nOrigin: %s\r\nContent-Type: application/json\r\nContent-Length: 104857600\r\n\r\n' \
        "$port" "$cookie" "$origin" >&3
      timeout 5 head -n 1 <&3 | tr -d '\r')
expect "refused: a 100 MB body, from its headers (413), the book unchanged" \
  [ "$big:$(sum)" = "HTTP/1.1 413 Payload Too Large:$original" ]

# An edit, then the file changes on disk: the save is refused.
curl -s -o /dev/null -H "Cookie: $cookie" -H "Origin: $origin" -H 'Content-Type: application/json' \
  --data "$edit" "$base/api/edit"
printf '\0' >>"$dir/work.dat"
original=$(sum)
refused "a save after the file changed on disk" 409 -H "Cookie: $cookie" -H "Origin: $origin" \
  -H 'Content-Type: application/json' --data '{"Version":2}' "$base/api/save"
expect "the page is told the file changed on disk" grep -q '"changed-on-disk"' "$dir/answer"

# Ctrl-C with the edit unsaved: said, and the server lives to a second one.
kill -INT "$server_pid"
sleep 0.5
expect "Ctrl-C with unsaved edits says so" grep -q 'not saved' "$dir/serve.err"
expect "and the server goes on" kill -0 "$server_pid"
stop_server
expect "the book is as the other program left it" [ "$(sum)" = "$original" ]

if [ "$screenshot" = yes ]; then
  cp "$out"/plain/editor_{lesson,finding,conflict}.png docs/
  echo "screenshots: docs/editor_lesson.png docs/editor_finding.png docs/editor_conflict.png"
fi

if [ "$failures" -ne 0 ]; then
  echo "editor test: $failures check(s) failed; the files are in $out/"
  exit 1
fi
echo "editor test: passed"
