#!/usr/bin/env bash
# Checks the Windows package: packs the cross build that scripts/windows.sh
# left in build/windows into its .zip and its -dbg .zip, and checks what they
# hold: the DLLs, the tool, the host's files and the notices, no stand-in
# fileop.dll, no debug sections in the .zip's DLLs and programs, each linked
# to its .debug file in the -dbg .zip, which holds the debug sections. The
# tool runs under Wine where it is unpacked, with nothing else on its path:
# --version, and a book built and checked.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
objdump=i686-w64-mingw32-objdump
rm -f "$build"/mybook-*-win32*.zip
(cd "$build" && cpack -G ZIP >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
zip=$(realpath "$(ls "$build"/mybook-*-win32.zip)")
dbg_zip=${zip%.zip}-dbg.zip
failures=0 passes=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

contents=$(cmake -E tar tf "$zip")
for wanted in LICENSE NOTICE THIRD-PARTY-NOTICES CHANGELOG.md \
              bin/mybook.dll bin/booktool.exe bin/libstdc++-6.dll bin/libgcc_s_dw2-1.dll \
              bin/libwinpthread-1.dll lib/libmybook.dll.a include/book/MyBook.h include/book/records.h \
              include/book/text.h \
              lib/cmake/mybook/mybookConfig.cmake lib/cmake/mybook/mybookConfigVersion.cmake \
              lib/cmake/mybook/mybookTargets.cmake lib/pkgconfig/mybook.pc \
              share/doc/mybook/host-guide.md share/doc/mybook/third-party/GPL-3 \
              share/doc/mybook/third-party/VERSIONS \
              share/doc/mybook/third-party/gcc-mingw-w64-i686-posix-runtime.copyright \
              share/doc/mybook/third-party/mingw-w64-i686-dev.copyright \
              share/doc/mybook/third-party/zlib.copyright share/doc/mybook/third-party/expat.copyright \
              share/doc/mybook/third-party/libxlsxwriter.copyright \
              share/doc/mybook/third-party/gettext.copyright share/doc/mybook/third-party/MPL-2.0 \
              bin/mybook_c.dll lib/libmybook_c.dll.a lib/mybook_c.def include/mybook.h include/mybook_version.h \
              lib/pkgconfig/mybook_c.pc; do
  check "the .zip lacks $wanted" grep -q "^mybook-[^/]*/$wanted$" <<<"$contents"
done
check "the .zip holds the stand-in fileop: $(grep -i fileop <<<"$contents" | paste -sd ' ')" \
  bash -c "! grep -qi fileop <<<'$contents'"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip" && mkdir dbg && cd dbg && cmake -E tar xf "$dbg_zip")
check "the installed CMake package names fileop" \
  bash -c "! grep -l fileop '$work'/mybook-*/lib/cmake/mybook/mybookTargets*.cmake '$work'/mybook-*/lib/pkgconfig/mybook.pc"
binaries=$(cd "$work" && find mybook-* -name '*.dll' -o -name '*.exe' | sort)
for binary in $binaries; do
  sections=$("$objdump" -h "$work/$binary")
  check "$binary in the .zip has debug sections" bash -c "! grep -q ' \.debug_' <<<'$sections'"
  check "$binary names no .debug file" grep -q ' \.gnu_debuglink ' <<<"$sections"
  debug=$work/dbg/$binary.debug
  check "the -dbg .zip lacks $binary.debug" test -f "$debug"
  [ -f "$debug" ] && check "$binary.debug holds no DWARF" \
    grep -q ' \.debug_info ' <<<"$("$objdump" -h "$debug")"
done
check "no DLL or program in the .zip" test -n "$binaries"

# A text each of the formats' libraries holds: zlib's and minizip's
# copyright strings, an error of expat's, a part of a workbook that
# libxlsxwriter writes, a keyword libgettextpo writes.
markers=("deflate 1.2" " unzip 1.01 Copyright" "not well-formed (invalid token)"
         "docProps/app.xml" "msgctxt")
for binary in $binaries; do
  for marker in "${markers[@]}"; do
    case $binary in
      */booktool.exe) check "$binary lacks '$marker'" grep -qaF "$marker" "$work/$binary" ;;
      *.dll) check "$binary holds '$marker'" bash -c "! grep -qaF '$marker' '$work/$binary'" ;;
    esac
  done
done
versions=$(cat "$work"/mybook-*/share/doc/mybook/third-party/VERSIONS)
for package in zlib expat libxlsxwriter gettext; do
  check "VERSIONS does not name $package" grep -q "^  $package: Debian's source package" <<<"$versions"
done

# The tool as a user unpacks it: its own folder, Wine's prefix of the build
# and no other directory to find a DLL in.
tool=$(cd "$work" && ls -d mybook-*/bin/booktool.exe)
root=$PWD
prefix=$root/$build/wine
run_tool() {  # run_tool ARGUMENTS...: booktool.exe in the unpacked folder
  (cd "$work" && WINEPATH= sh "$root/cmake/wine-run.sh" "$prefix" "$tool" "$@")
}
# Wine's services are started apart from the pipes that capture the tool's
# output (a capture would wait for them to exit) and stopped at the end.
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
sh cmake/wine-run.sh "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 || true
version=$(run_tool --version 2>&1) || true
check "the unpacked booktool.exe --version prints no version: '$version'" \
  grep -q '^booktool (mybook) ' <<<"$version"
cp tools/booktool/testdata/small_book.json "$work/small_book.json"
built=$(run_tool build small_book.json -o small_book.dat 2>&1 && run_tool check small_book.dat 2>&1) || true
check "the unpacked booktool.exe cannot build and check a book: '$built'" \
  grep -q '^small_book.dat: ok' <<<"$built"
for table in texts.xlsx texts.xlf texts.po; do
  applied=$(run_tool table small_book.dat -o "$table" 2>&1 &&
            run_tool table --apply "$table" small_book.dat -o "applied-$table.dat" 2>&1) || true
  check "the unpacked booktool.exe cannot write and apply $table: '$applied'" \
    cmp -s "$work/small_book.dat" "$work/applied-$table.dat"
done
echo "zip-check: $passes passed, $failures failed ($(du -h "$zip" | cut -f1) $zip," \
     "$(du -h "$dbg_zip" | cut -f1) $dbg_zip)"
[ "$failures" -eq 0 ]
