#!/usr/bin/env bash
# Checks the Windows package: packs the cross build that scripts/windows.sh
# left in build/windows into its .zip and checks what the .zip holds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
(cd "$build" && cpack -G ZIP >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
zip=$(ls "$build"/mybook-*-win32.zip)
contents=$(cmake -E tar tf "$zip")
failures=0 passes=0
for wanted in bin/mybook.dll bin/fileop.dll bin/booktool.exe bin/libstdc++-6.dll bin/libgcc_s_dw2-1.dll \
              bin/libwinpthread-1.dll lib/libmybook.dll.a lib/libfileop.dll.a \
              include/book/MyBook.h lib/cmake/mybook/mybookConfig.cmake \
              lib/cmake/mybook/mybookConfigVersion.cmake lib/cmake/mybook/mybookTargets.cmake \
              lib/pkgconfig/mybook.pc share/doc/mybook/host-guide.md \
              bin/mybook_c.dll lib/libmybook_c.dll.a lib/mybook_c.def include/mybook.h \
              lib/pkgconfig/mybook_c.pc; do
  if grep -q "^mybook-[^/]*/$wanted$" <<<"$contents"; then
    passes=$((passes + 1))
  else
    echo "FAIL: the .zip lacks $wanted"; failures=$((failures + 1))
  fi
done
echo "zip-check: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
