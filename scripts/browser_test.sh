#!/usr/bin/env bash
# The booktool html page in a real browser: Debian's chromium renders, headless,
# the page of the sample book and that of a hostile book, and the DOM it built
# is checked: one row for every sentence of the book, the book's markup and
# scripts arrived as text and ran not, unpaired surrogates show as escapes, an
# offset outside the image is marked; and with the CJK font that booktool's
# package recommends, the sample's Chinese is drawn in glyphs. A copy of the hostile page with a script
# put in by hand checks that the page's Content-Security-Policy stops it.
#
# Usage: scripts/browser_test.sh [--screenshot]
#   --screenshot  also pictures the sample's page into docs/sample_page.png
# Where chromium cannot be installed the test is skipped, with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

screenshot=no
[ "${1:-}" = "--screenshot" ] && screenshot=yes

out=build/browser
mkdir -p "$out"
if ! bash scripts/install-deps.sh chromium fonts-wqy-microhei >"$out/install.log" 2>&1; then
  echo "browser test skipped: chromium cannot be installed: $(tail -n 1 "$out/install.log")"
  exit 0
fi
if [ ! -x build/default/tools/booktool/booktool ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target booktool >/dev/null
fi
tool=build/default/tools/booktool/booktool

browser=(chromium --headless --disable-gpu --no-first-run
         --disable-background-networking --disable-component-update --disable-sync
         --hide-scrollbars)
# The sandbox cannot start as root; nowhere else is it turned off.
[ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)

profiles=()
cleanup() { [ ${#profiles[@]} -eq 0 ] || rm -rf "${profiles[@]}"; }
trap cleanup EXIT

# Runs the browser on a page with a fresh profile; extra arguments first.
run_browser() {
  local page=$1; shift
  local profile
  profile=$(mktemp -d)
  profiles+=("$profile")
  timeout 120 "${browser[@]}" --user-data-dir="$profile" "$@" \
    "file://$(realpath "$page")" 2>>"$out/chromium.log"
}

failures=0
expect() {  # expect DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
count() { grep -o -- "$2" "$1" | wc -l; }

# How many sentences a book holds, by `booktool info`.
sentences() {
  "$tool" info "$1" | awk -F': ' '
    /^$/ { exit }
    /^\t(Key|Dialog|Free dialog|Reading) sentences/ { n += $2 }
    END { print n }'
}

# The sample book.
"$tool" build examples/sample_book.json -o "$out/sample.dat"
"$tool" html "$out/sample.dat" -o "$out/sample.html"
run_browser "$out/sample.html" --dump-dom >"$out/sample.dom"
rows=$(count "$out/sample.dom" '<tr class="sentence">')
expect "sample: $rows sentence rows rendered for $(sentences "$out/sample.dat") sentences" \
  [ "$rows" -eq "$(sentences "$out/sample.dat")" ]
expect "sample: the title" grep -q '<title>Book One</title>' "$out/sample.dom"
expect "sample: Chinese beside English" \
  grep -q '<td class="en" lang="en">Hello!</td><td class="cn" lang="zh-CN">你好！</td>' \
  "$out/sample.dom"

# The page's fonts: with the font the booktool package recommends, the
# sample's Chinese is drawn in glyphs, so its picture differs from that of
# the same page with each Chinese character replaced by one that no font
# has (drawn as boxes).
python3 - "$out/sample.html" "$out/boxes.html" <<'PY'
import re, sys
page = open(sys.argv[1], encoding="utf-8").read()
open(sys.argv[2], "w", encoding="utf-8").write(re.sub("[\u3000-\u9fff\uff00-\uffef]", "\U0010fffd", page))
PY
for page in sample boxes; do
  run_browser "$out/$page.html" --window-size=900,700 --screenshot="$(realpath "$out")/$page.png" \
    >/dev/null
done
expect "sample: Chinese drawn in glyphs, not boxes ($(fc-match -f '%{family[0]}' 'sans-serif:lang=zh-cn'))" \
  bash -c "[ -s '$out/sample.png' ] && [ -s '$out/boxes.png' ] && ! cmp -s '$out/sample.png' '$out/boxes.png'"

# The hostile book, with the first key sentence's English offset (at byte
# 228 + 436 + 10 of the file) moved far outside the image.
"$tool" build tools/booktool/testdata/hostile_book.json -o "$out/hostile.dat"
printf '\360\377\377\377' | dd of="$out/hostile.dat" bs=1 seek=674 conv=notrunc status=none
"$tool" html "$out/hostile.dat" -o "$out/hostile.html"
run_browser "$out/hostile.html" --dump-dom >"$out/hostile.dom"
rows=$(count "$out/hostile.dom" '<tr class="sentence">')
expect "hostile: $rows sentence rows rendered for $(sentences "$out/hostile.dat") sentences" \
  [ "$rows" -eq "$(sentences "$out/hostile.dat")" ]
expect "hostile: no script element in the page" [ "$(count "$out/hostile.dom" '<script')" -eq 0 ]
expect "hostile: no element made from the book's markup" \
  [ "$(count "$out/hostile.dom" '<img\|<svg\|<b>')" -eq 0 ]
expect "hostile: <script> shown as text in the rows" \
  [ "$(count "$out/hostile.dom" "&lt;script&gt;document.title='pwned'&lt;/script&gt;")" -ge 4 ]
expect "hostile: the title is the book's name as text, not changed by a script" \
  grep -q "<title>&lt;/title&gt;&lt;script&gt;document.title='pwned'&lt;/script&gt;</title>" \
  "$out/hostile.dom"
expect "hostile: lone surrogates as escapes" \
  grep -q '<td class="part" lang="en"><span class="esc">\\uD800</span>A</td>' \
  "$out/hostile.dom"
expect "hostile: a lone surrogate as the role, as an escape" \
  grep -q '<td class="role"><span class="esc">\\uDC00</span></td>' "$out/hostile.dom"
expect "hostile: the offset outside the image is marked" \
  grep -q 'offset 4294967280 lies outside the image' "$out/hostile.dom"

# Were the escaping ever to fail, the page's policy still stops scripts.
sed 's|</body>|<script>document.title="pwned"</script></body>|' "$out/hostile.html" \
  >"$out/injected.html"
run_browser "$out/injected.html" --dump-dom >"$out/injected.dom"
expect "injected script: blocked by the Content-Security-Policy" \
  bash -c "! grep -q '<title>pwned</title>' '$out/injected.dom' &&
           grep -q '<title>&lt;/title&gt;' '$out/injected.dom'"

if [ "$screenshot" = yes ]; then
  mkdir -p docs
  run_browser "$out/sample.html" --window-size=1280,1500 \
    --screenshot="$(pwd)/docs/sample_page.png" >/dev/null
  echo "screenshot: docs/sample_page.png"
fi

if [ "$failures" -ne 0 ]; then
  echo "browser test: $failures check(s) failed; the DOMs are in $out/"
  exit 1
fi
echo "browser test: passed"
