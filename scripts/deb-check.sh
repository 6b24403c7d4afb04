#!/usr/bin/env bash
# Builds the Debian packages (libmybook0, libmybook-dev, booktool) into
# build/debs with Debian's build flags, checks what each holds, its control
# fields and libmybook0's symbols file against the exports, runs lintian on every one (no error, no warning: each one
# left is overridden in the package with its reason), then installs the set
# with `apt-get install ./*.deb`, builds hosts against the installed
# libmybook-dev (CMake package and pkg-config), runs them and the installed
# booktool, and purges the packages again (those installed before stay).
# Usage: scripts/deb-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
src=$(pwd)
bash scripts/install-deps.sh dpkg-dev file binutils help2man lintian
out=$src/build/debs
work=$(mktemp -d "${TMPDIR:-/tmp}/mybook-debs.XXXXXX")
packages=(libmybook0 libmybook-dev booktool)
version=$(sed -n 's/^project(mybook VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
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
    -DMYBOOK_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr -DMYBOOK_DEBIAN_PACKAGES=ON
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
  "libmybook0: $lib/libmybook\.so\.0 $lib/libfileop\.so\.0 $lib/libmybook\.so\.$version"
  "libmybook-dev: /usr/include/book/MyBook\.h $lib/libmybook\.so $lib/libfileop\.so
     $lib/cmake/mybook/mybookConfig\.cmake $lib/cmake/mybook/mybookConfigVersion\.cmake
     $lib/cmake/mybook/mybookTargets\.cmake $lib/pkgconfig/mybook\.pc
     /usr/share/doc/libmybook-dev/host-guide\.md /usr/share/doc/libmybook-dev/examples/list_lessons\.cpp"
  "booktool: /usr/bin/booktool /usr/share/man/man1/booktool\.1\.gz"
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
shlibs=$(dpkg-deb --ctrl-tarfile "$(ls "$out/libmybook0_${version}"_*.deb)" | tar -xO ./shlibs)
grep -qx "libmybook 0 libmybook0 (>= $version)" <<<"$shlibs" &&
  grep -qx "libfileop 0 libmybook0 (>= $version)" <<<"$shlibs" &&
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
  # And no library of ours carries a search path.
  for f in "$lib/libmybook.so.0" "$lib/libfileop.so.0" /usr/bin/booktool; do
    ! readelf -d "$f" | grep -Eq 'R(UN)?PATH' || fail "$f has a RUNPATH"
  done
else
  fail "apt-get install ./*.deb"
fi

echo "deb-check: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
