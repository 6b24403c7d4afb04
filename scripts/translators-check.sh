#!/usr/bin/env bash
# The translators' files through the programs translators use, Debian's
# own: on a book whose texts are everything a spreadsheet program turns
# into a number, a date, a formula or a boolean, the workbook is opened
# and saved by LibreOffice (headless: to .xlsx, and to .ods then .xlsx)
# and by Gnumeric's ssconvert, and with an edit made in each program's own
# file, applies back with exactly that edit (booktool diff) and nothing
# else; the XLIFF edited through Translate Toolkit's storage API, and
# converted by its po2xliff and xliff2po, applies back; the PO passes
# msgfmt -c --check-format and pofilter's checks of escapes, line ends,
# tabs and formats, and edited with Translate Toolkit applies back.
# LibreOffice starts once for each kind of conversion, every file in one
# call.
#
# Usage: scripts/translators-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

out=build/translators
rm -rf "$out"
mkdir -p "$out"
bash scripts/install-deps.sh libreoffice-calc-nogui gnumeric python3-translate gettext \
  >"$out/install.log" 2>&1 || { cat "$out/install.log"; exit 1; }
if [ ! -x build/default/tools/booktool/booktool ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target booktool >/dev/null
fi
tool=$(realpath build/default/tools/booktool/booktool)
# Debian's interpreter, which has Debian's Translate Toolkit.
py=/usr/bin/python3
edit="$py $(realpath scripts/translators/edit.py)"
cd "$out"

failures=0
expect() {  # expect DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@" >>log.txt 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# applies TABLE [CHANGED-TEXT]: the table applies, and booktool diff shows
# no change, or one sentence changed to CHANGED-TEXT and nothing else.
applies() {
  local table=$1 want=${2:-} new
  new=${table//\//_}.dat
  "$tool" table --apply "$table" book.dat -o "$new" || return 1
  if [ -z "$want" ]; then
    cmp book.dat "$new"
  else
    "$tool" diff book.dat "$new" >diff.txt && return 1
    tail -n 1 diff.txt | grep -qx "1 sentence changed" && grep -q "Chinese: .* -> \"$want\"" diff.txt &&
      [ "$(grep -c -- ' -> ' diff.txt)" -eq 1 ]
  fi
}
soffice_to() {  # soffice_to FORMAT DIR FILE...
  local format=$1 dir=$2; shift 2
  timeout 300 soffice --headless --norestore "-env:UserInstallation=file://$PWD/lo-profile" \
    --convert-to "$format" --outdir "$dir" "$@" >>soffice.log 2>&1
}

$edit book-json book.json
"$tool" build book.json -o book.dat
"$tool" table book.dat -o book.xlsx
"$tool" table book.dat -o book.xlf
"$tool" table book.dat -o book.po

# LibreOffice: the workbook to flat ODS, edited there; both to ODS; then
# the workbook itself, the edited ODS and the two ODS files to .xlsx.
soffice_to fods lo book.xlsx
$edit xml lo/book.fods lo-edited.fods "中文 007" "LibreOffice 编辑"
soffice_to ods lo book.xlsx lo-edited.fods
cp book.xlsx lo-direct.xlsx
cp lo/book.ods lo-ods.ods
cp lo/lo-edited.ods lo-edited-ods.ods
soffice_to xlsx lo lo-direct.xlsx lo-edited.fods lo-ods.ods lo-edited-ods.ods
expect "LibreOffice: .xlsx to .xlsx applies unchanged" applies lo/lo-direct.xlsx
expect "LibreOffice: .xlsx to .ods to .xlsx applies unchanged" applies lo/lo-ods.xlsx
expect "LibreOffice: an edit, saved as .xlsx, applies alone" \
  applies lo/lo-edited.xlsx "LibreOffice 编辑"
expect "LibreOffice: an edit, saved as .ods then .xlsx, applies alone" \
  applies lo/lo-edited-ods.xlsx "LibreOffice 编辑"

# Gnumeric: to its own file, edited there, and back to .xlsx.
ssconvert book.xlsx gnumeric-direct.xlsx >>ssconvert.log 2>&1
ssconvert book.xlsx book.gnumeric >>ssconvert.log 2>&1
$edit gnumeric book.gnumeric gnumeric-edited.gnumeric "中文 1/2" "Gnumeric 编辑"
ssconvert gnumeric-edited.gnumeric gnumeric-edited.xlsx >>ssconvert.log 2>&1
expect "Gnumeric: .xlsx to .xlsx applies unchanged" applies gnumeric-direct.xlsx
expect "Gnumeric: an edit applies alone" applies gnumeric-edited.xlsx "Gnumeric 编辑"

# Translate Toolkit: targets set through its storage API; its converters.
$edit toolkit book.xlf toolkit.xlf L1/KeySentences/S4 "工具 编辑"
expect "Translate Toolkit: an XLIFF target it sets applies alone" \
  applies toolkit.xlf "工具 编辑"
$py -m translate.convert.po2xliff --progress=none book.po po2xliff.xlf
expect "Translate Toolkit: po2xliff's XLIFF applies unchanged" applies po2xliff.xlf
$py -c 'from translate.convert import xliff2po; xliff2po.main()' --progress=none \
  book.xlf xliff2po.po
expect "Translate Toolkit: xliff2po's PO applies unchanged" applies xliff2po.po

expect "msgfmt -c --check-format passes the PO" msgfmt -c --check-format -o /dev/null book.po
$py -c 'from translate.filters import pofilter; pofilter.main()' --progress=none -t escapes -t newlines -t tabs -t printf \
  -t nplurals -t pythonbraceformat book.po pofilter.po
# pofilter writes the units that fail, after the header; none, no file.
unflagged() { [ ! -e "$1" ] || [ "$(grep -c '^msgid' "$1")" -le 1 ]; }
expect "pofilter finds nothing in the PO" unflagged pofilter.po
$edit toolkit book.po toolkit.po L1/KeySentences/S5 "PO 编辑"
expect "msgfmt -c passes the PO Translate Toolkit saved" msgfmt -c -o /dev/null toolkit.po
expect "Translate Toolkit: a PO translation it sets applies alone" applies toolkit.po "PO 编辑"

if [ "$failures" -ne 0 ]; then
  echo "translators-check: $failures failed; see $out/log.txt"
  exit 1
fi
echo "translators-check: all passed"
