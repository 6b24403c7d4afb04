#!/usr/bin/env bash
# Checks the Windows package: packs the cross build that scripts/windows.sh
# left in build/windows into its .zip and its -dbg .zip, and checks what they
# hold: the DLLs, the tool, the host's files and the notices, no stand-in
# fileop.dll, no debug sections in the .zip's DLLs and programs, each linked
# to its .debug file in the -dbg .zip, which holds the debug sections.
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
              lib/cmake/mybook/mybookConfig.cmake lib/cmake/mybook/mybookConfigVersion.cmake \
              lib/cmake/mybook/mybookTargets.cmake lib/pkgconfig/mybook.pc \
              share/doc/mybook/host-guide.md share/doc/mybook/third-party/GPL-3 \
              share/doc/mybook/third-party/VERSIONS \
              share/doc/mybook/third-party/gcc-mingw-w64-i686-posix-runtime.copyright \
              share/doc/mybook/third-party/mingw-w64-i686-dev.copyright \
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
echo "zip-check: $passes passed, $failures failed ($(du -h "$zip" | cut -f1) $zip," \
     "$(du -h "$dbg_zip" | cut -f1) $dbg_zip)"
[ "$failures" -eq 0 ]
