#!/usr/bin/env bash
# Builds the Debian packages (libmybook0, libmybook-dev, booktool,
# python3-mybook) into build/debs with Debian's build flags, checks what each
# holds, its control fields and libmybook0's symbols file against the
# exports, runs lintian on every one (no error, no warning: each one left is
# overridden in the package with its reason), then installs the set with
# `apt-get install ./*.deb`, builds hosts against the installed libmybook-dev
# (C++ through the CMake package and pkg-config, C through pkg-config
# mybook_c), runs them, the installed booktool and the Python module, and
# purges the packages again (those installed before stay).
# Usage: scripts/deb-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
src=$(pwd)
bash scripts/install-deps.sh dpkg-dev file binutils help2man lintian
out=$src/build/debs
work=$(mktemp -d "${TMPDIR:-/tmp}/mybook-debs.XXXXXX")
packages=(libmybook0 libmybook-dev booktool python3-mybook)
version=$(sed -n 's/^project(mybook VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The module is built for Debian's interpreter, whatever python3 PATH finds.
python=/usr/bin/python3
py_version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
passes=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }

echo "== build the packages into $out"
rm -rf "$out"
(
  # Debian's hardening flags, as a package build gets them.
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
  quiet cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMYBOOK_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr -DMYBOOK_DEBIAN_PACKAGES=ON \
    -DMYBOOK_PYTHON=ON -DPython3_EXECUTABLE="$python"
  quiet cmake --build "$out"
  cd "$out" && quiet cpack -G DEB
)
debs=()
for p in "${packages[@]}"; do
  deb=$(ls "$out/${p}_${version}"_*.deb 2>/dev/null || true)
  [ -n "$deb" ] && debs+=("$deb") || fail "no $p package for $version"
done
[ ${#debs[@]} -eq ${#packages[@]} ] || exit 1
pass "built: $(cd "$out" && ls ./*.deb | paste -sd ' ')"

echo "== what each package holds"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=/usr/lib/$multiarch
# package: file patterns (extended regular expressions) it must hold
expected=(
  "libmybook0: $lib/libmybook\.so\.0 $lib/libfileop\.so\.0 $lib/libmybook\.so\.$version
     $lib/libmybook_c\.so\.0 $lib/libmybook_c\.so\.$version"
  "libmybook-dev: /usr/include/book/MyBook\.h /usr/include/book/records\.h $lib/libmybook\.so $lib/libfileop\.so
     /usr/include/mybook\.h /usr/include/mybook_version\.h $lib/libmybook_c\.so $lib/mybook_c\.def $lib/pkgconfig/mybook_c\.pc
     $lib/cmake/mybook/mybookConfig\.cmake $lib/cmake/mybook/mybookConfigVersion\.cmake
     $lib/cmake/mybook/mybookTargets\.cmake $lib/pkgconfig/mybook\.pc
     /usr/share/doc/libmybook-dev/host-guide\.md /usr/share/doc/libmybook-dev/examples/list_lessons\.cpp"
  "booktool: /usr/bin/booktool /usr/share/man/man1/booktool\.1\.gz"
  "python3-mybook: /usr/lib/python3/dist-packages/mybook\.cpython-[0-9]+-$multiarch\.so
     /usr/lib/python3/dist-packages/mybook\.pyi /usr/share/doc/python3-mybook/python\.md"
)
for line in "${expected[@]}"; do
  read -r p files <<<"${line/:/ }"
  deb=$(ls "$out/${p}_${version}"_*.deb)
  contents=$(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}')
  for f in $files /usr/share/doc/$p/copyright /usr/share/doc/$p/NOTICE \
           /usr/share/doc/$p/changelog\.Debian\.gz /usr/share/doc/$p/changelog\.gz; do
    grep -Eqx "$f" <<<"$contents" || fail "$p lacks $f"
  done
  # Nothing of one package in another's documents, nothing under /usr/lib
  # itself, no build path.
  others=$(grep -E '^/usr/share/doc/[^/]+/' <<<"$contents" | grep -v "^/usr/share/doc/$p/" || true)
  [ -z "$others" ] || fail "$p holds another package's documents: $others"
  ! grep -Eq '^/usr/lib/[^/]+\.so' <<<"$contents" || fail "$p puts libraries outside $lib"
  cmp -s <(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$p/copyright") \
    THIRD-PARTY-NOTICES || fail "$p: the copyright file is not THIRD-PARTY-NOTICES"
  [ "$(dpkg-deb -f "$deb" Maintainer)" != "" ] &&
    ! dpkg-deb -f "$deb" Maintainer | grep -q localhost || fail "$p: Maintainer"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$p: Version"
done
pass "every package holds its files, its copyright, NOTICE and changelogs"

depends() { dpkg-deb -f "$(ls "$out/${1}_${version}"_*.deb)" Depends; }
grep -q 'libssl3' <<<"$(depends libmybook0)" &&
  grep -q 'libstdc++6' <<<"$(depends libmybook0)" ||
  fail "libmybook0's Depends, from dpkg-shlibdeps: $(depends libmybook0)"
grep -q "libmybook0 (= $version)" <<<"$(depends booktool)" ||
  fail "booktool's Depends: $(depends booktool)"
grep -q "libmybook0 (= $version)" <<<"$(depends libmybook-dev)" ||
  fail "libmybook-dev's Depends: $(depends libmybook-dev)"
# The module is built for one interpreter version: the range dh_python3
# would give it.
next=${py_version%.*}.$((${py_version#*.} + 1))
py_depends=$(depends python3-mybook)
for d in "libmybook0 (= $version)" "python3 (>= $py_version~)" "python3 (<< $next)" libssl3; do
  grep -qF "$d" <<<"$py_depends" || fail "python3-mybook's Depends lack $d: $py_depends"
done
[ "$(dpkg-deb -f "$(ls "$out/python3-mybook_${version}"_*.deb)" Section)" = python ] ||
  fail "python3-mybook's Section is not python"
shlibs=$(dpkg-deb --ctrl-tarfile "$(ls "$out/libmybook0_${version}"_*.deb)" | tar -xO ./shlibs)
grep -qx "libmybook 0 libmybook0 (>= $version)" <<<"$shlibs" &&
  grep -qx "libfileop 0 libmybook0 (>= $version)" <<<"$shlibs" &&
  grep -qx "libmybook_c 0 libmybook0 (>= $version)" <<<"$shlibs" &&
  pass "Depends from dpkg-shlibdeps; libmybook0's shlibs: $(paste -sd ';' <<<"$shlibs")" ||
  fail "libmybook0's shlibs: $shlibs"

# The symbols file names exactly what the libraries export (dpkg-gensymbols
# -c4: none lost, none new without its version).
gensym=$work/gensym
mkdir -p "$gensym/debian/libmybook0"
dpkg-deb -x "$(ls "$out/libmybook0_${version}"_*.deb)" "$gensym/debian/libmybook0"
printf 'Source: mybook\n\nPackage: libmybook0\nArchitecture: any\n' >"$gensym/debian/control"
if (cd "$gensym" && dpkg-gensymbols -plibmybook0 -v"$version" -Pdebian/libmybook0 -c4 \
      -I"$src/cmake/debian/libmybook0/symbols" -O/dev/null >"$work/gensym.log" 2>&1); then
  pass "cmake/debian/libmybook0/symbols matches the libraries' exports"
else
  fail "the symbols file and the exports differ:"; cat "$work/gensym.log"
fi

echo "== lintian"
if lintian --fail-on error,warning --display-info "${debs[@]}" >"$work/lintian.log" 2>&1; then
  pass "lintian: no error, no warning ($(grep -c '^I: ' "$work/lintian.log" || true) notes)"
else
  fail "lintian:"; grep -E '^(E|W): ' "$work/lintian.log" || cat "$work/lintian.log"
fi

echo "== apt-get install ./*.deb"
installed_before=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" &&
    installed_before+=("$p")
done
purge() {
  local remove=() p
  for p in "${packages[@]}"; do
    [[ " ${installed_before[*]} " == *" $p "* ]] || remove+=("$p")
  done
  [ ${#remove[@]} -eq 0 ] ||
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq \
      -o DPkg::Lock::Timeout=300 "${remove[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap purge EXIT
if [ ${#installed_before[@]} -gt 0 ]; then
  fail "installed already, not touched: ${installed_before[*]}"
elif quiet bash scripts/install-deps.sh "${debs[@]}"; then
  pass "apt-get installed ${packages[*]}"
  [ "$(booktool --version)" = "booktool (mybook) $version" ] &&
    pass "booktool --version: $version" || fail "booktool --version: $(booktool --version)"
  man -w booktool >/dev/null 2>&1 && pass "man booktool" || fail "no manual page for booktool"
  book=$work/sample_book.dat
  booktool build /usr/share/doc/libmybook-dev/examples/sample_book.json -o "$book"
  host=/usr/share/doc/libmybook-dev/examples/list_lessons.cpp
  # A host through the CMake package, found where Debian installs it.
  quiet cmake -S "$src/tests/consumers/find_package" -B "$work/find_package" -G Ninja \
    -DHOST_SOURCE="$host"
  quiet cmake --build "$work/find_package"
  grep -q '^lesson 2: At school / 在学校$' <<<"$("$work/find_package/list_lessons" "$book")" &&
    pass "a CMake host builds against libmybook-dev and lists the sample book" ||
    fail "the CMake host's listing"
  # And through pkg-config, with nothing but the system's paths.
  # shellcheck disable=SC2046
  c++ -std=c++17 -Wall -Werror "$host" $(pkg-config --cflags --libs mybook) -o "$work/pc_host" &&
    grep -q '^lesson 2: At school / 在学校$' <<<"$("$work/pc_host" "$book")" &&
    pass "a pkg-config host builds and runs" || fail "the pkg-config host"
  # The host guide's C example, through pkg-config mybook_c: it lists the
  # key sentences and saves a copy with book id 1234.
  awk '/^## The C interface/ { c = 1 } c && /^```c$/ { p = 1; next }
       p && /^```$/ { exit } p' /usr/share/doc/libmybook-dev/host-guide.md >"$work/list.c"
  # shellcheck disable=SC2046
  if cc -std=c99 -Wall -Werror "$work/list.c" $(pkg-config --cflags --libs mybook_c) \
       -o "$work/c_host" && listing=$(cd "$work" && ./c_host "$book") &&
     grep -qx '1\.1: Good morning\.' <<<"$listing" &&
     grep -qx '2\.1: Open your book\.' <<<"$listing"; then
    pass "the host guide's C example builds with pkg-config mybook_c and lists the book"
  else
    fail "the C host: ${listing:-}"
  fi
  # The module from outside the tree, with the interpreter's own paths.
  py() { (cd "$work" && env -u PYTHONPATH "$python" -c "$@"); }
  [ "$(py 'import mybook; print(mybook.__version__)')" = "$version" ] &&
    pass "python3 -c 'import mybook; print(mybook.__version__)': $version" ||
    fail "the installed module's version: $(py 'import mybook; print(mybook.__version__)' 2>&1)"
  loaded=$(py 'import mybook, sys
for name in sys.argv[1:]:
    book = mybook.load(name)
    print(mybook.__file__.startswith("/usr/lib/python3/dist-packages/"),
          book.book_id, len(book.lessons), book.lessons[1].lesson_en)' \
    "$book" "$work/copy.dat" 2>&1)
  [ "$loaded" = $'True 7 2 At school\nTrue 1234 2 At school' ] &&
    pass "python3-mybook loads the sample book and the C host's copy" ||
    fail "the module's load: $loaded"
  # And no library of ours carries a search path.
  for f in "$lib/libmybook.so.0" "$lib/libfileop.so.0" "$lib/libmybook_c.so.0" /usr/bin/booktool \
           /usr/lib/python3/dist-packages/mybook.cpython-*.so; do
    ! readelf -d "$f" | grep -Eq 'R(UN)?PATH' || fail "$f has a RUNPATH"
  done
else
  fail "apt-get install ./*.deb"
fi

echo "deb-check: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
