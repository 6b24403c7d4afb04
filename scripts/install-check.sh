#!/usr/bin/env bash
# Checks mybook as a host developer meets it. Installs a build into a
# temporary prefix, deletes the build tree, and builds three small host
# projects outside the source tree (find_package, pkg-config,
# add_subdirectory), each of which lists the sample book; checks the
# installed files for build-tree paths and versioned SONAMEs; builds the
# API reference. (scripts/deb-check.sh checks the Debian packages.)
# Usage: scripts/install-check.sh [work directory]
# (default: a new one in $TMPDIR, removed again when every check passed)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
src=$(pwd)
bash scripts/install-deps.sh file binutils

if [ $# -gt 0 ]; then
  work=$1 keep=1
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/mybook-install.XXXXXX") keep=0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
prefix=$work/prefix
build=$work/build
passes=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }

# The sample book, as each host lists it.
expect_listing() {
  local what=$1 output=$2
  if grep -q '^lesson 2: At school / 在学校$' <<<"$output" &&
     grep -q '^      401: I get up at six\. | 我六点起床。$' <<<"$output" &&
     grep -q '^    201 A: Hello! | 你好！$' <<<"$output"; then
    pass "$what lists the sample book"
  else
    fail "$what: unexpected listing"; echo "$output"
  fi
}

echo "== build and install into $prefix"
rm -rf "$build" "$prefix"
quiet cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMYBOOK_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
quiet cmake --build "$build" -j "$jobs"
quiet cmake --install "$build" --strip
rm -rf "$build"
pass "installed; build tree deleted"
for f in LICENSE NOTICE THIRD-PARTY-NOTICES CHANGELOG.md; do
  [ -f "$prefix/share/doc/mybook/$f" ] || fail "the install lacks share/doc/mybook/$f"
done

libdir=$(dirname "$(find "$prefix" -name 'libmybook.so.*.*' | head -n 1)")
host_source=$prefix/share/doc/mybook/examples/list_lessons.cpp
book=$work/sample_book.dat
"$prefix/bin/booktool" build "$prefix/share/doc/mybook/examples/sample_book.json" -o "$book"
pass "installed booktool builds the sample book"

echo "== find_package host"
quiet cmake -S "$src/tests/consumers/find_package" -B "$work/find_package" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DHOST_SOURCE="$host_source" \
  -DCMAKE_INSTALL_PREFIX="$work/app"
quiet cmake --build "$work/find_package"
quiet cmake --install "$work/find_package"
rm -rf "$work/find_package"
expect_listing "installed find_package host" "$("$work/app/bin/list_lessons" "$book")"

echo "== pkg-config host, shipped with the libraries beside it"
export PKG_CONFIG_PATH=$libdir/pkgconfig
shipped=$work/shipped
mkdir -p "$shipped"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Werror "$host_source" $(pkg-config --cflags --libs mybook) \
  -Wl,-rpath,'$ORIGIN' -o "$shipped/list_lessons"
cp -P "$libdir"/libmybook.so.* "$libdir"/libfileop.so.* "$shipped/"
expect_listing "pkg-config host" "$("$shipped/list_lessons" "$book")"
[ "$(pkg-config --modversion mybook)" = "$(sed -n 's/^project(mybook VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")" ] &&
  pass "pkg-config version" || fail "pkg-config version"

echo "== add_subdirectory host"
quiet cmake -S "$src/tests/consumers/subproject" -B "$work/subproject" -G Ninja \
  -DMYBOOK_SOURCE_DIR="$src" -DHOST_SOURCE="$src/examples/list_lessons.cpp"
quiet cmake --build "$work/subproject"
expect_listing "add_subdirectory host" "$("$work/subproject/list_lessons" "$book")"
# Embedded, mybook adds nothing to the host's own install.
quiet cmake --install "$work/subproject" --prefix "$work/subproject-prefix"
if [ -z "$(find "$work/subproject-prefix" -type f 2>/dev/null)" ]; then
  pass "embedded mybook installs nothing of its own"
else
  fail "embedded mybook installs: $(find "$work/subproject-prefix" -type f)"
fi

echo "== installed files"
for elf in "$libdir"/libmybook.so.*.* "$libdir"/libfileop.so.*.* "$prefix/bin/booktool" \
           "$work/app/bin/list_lessons"; do
  name=${elf#"$work"/}
  runpath=$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case "$elf" in
    */lib*.so.*) [ "$runpath" = '$ORIGIN' ] || fail "$name: RUNPATH '$runpath'" ;;
    */booktool) [ "$runpath" = '$ORIGIN/../'"${libdir#"$prefix"/}" ] ||
                  fail "$name: RUNPATH '$runpath'" ;;
  esac
  if ldd "$elf" | grep -q "not found"; then fail "$name: $(ldd "$elf" | grep 'not found')"; fi
  # Our libraries resolve to the installed ones.
  while read -r lib _ path _; do
    [ "$(dirname "$(realpath "$path")")" = "$libdir" ] || fail "$name: $lib from $path"
  done < <(ldd "$elf" | grep -E '^\s*lib(mybook|fileop)')
done
for lib in mybook fileop; do
  soname=$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [[ $soname =~ ^lib$lib\.so\.[0-9]+$ ]] && pass "lib$lib SONAME $soname" ||
    fail "lib$lib SONAME '$soname'"
done
if grep -rl -e "$build" -e "$src" "$prefix"; then
  fail "installed files name the build or source tree"
else
  pass "no installed file names the build or source tree"
fi

echo "== API reference"
quiet cmake -S "$src" -B "$work/docs" -G Ninja -DMYBOOK_BUILD_TESTS=OFF -DMYBOOK_BUILD_TOOLS=OFF
if quiet cmake --build "$work/docs" --target docs; then
  pass "docs: every public declaration documented"
else
  fail "docs"
fi

echo "install-check: $passes passed, $failures failed"
[ "$failures" -eq 0 ] || { echo "the files are in $work"; exit 1; }
[ "$keep" -eq 1 ] || rm -rf "$work"
