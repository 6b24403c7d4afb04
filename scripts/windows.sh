#!/usr/bin/env bash
# Cross-builds the library, its tool and its tests for 32-bit Windows with
# MinGW-w64 and runs the whole suite under Wine. What it changes on the
# machine it says first: it adds the i386 architecture (Wine's 32-bit half
# needs it), installs the cross compiler and Wine, which apt may make it
# upgrade installed amd64 packages for (an i386 library must have the
# version of its amd64 twin; those packages are listed before the install),
# and, to build libcrypto and the translators' formats' libraries from
# Debian's sources, may add source entries of the machine's Debian archives
# (/etc/apt/sources.list.d/mybook-deb-src.*).
# The target's libcrypto, GoogleTest and the translators' formats' libraries
# (scripts/windows-formats.sh) are built once and kept outside the clone,
# keyed by their version and the compiler's (MYBOOK_WIN_CACHE, default
# $XDG_CACHE_HOME/mybook-win, else /var/cache/mybook-win).
# Usage: scripts/windows.sh [extra ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/columns.sh
source scripts/windows-formats.sh
source_dir=$PWD
build=$source_dir/build/windows
deps=$source_dir/build/windows-deps
toolchain_file=$source_dir/cmake/i686-w64-mingw32.cmake
host=i686-w64-mingw32
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# --- what this does to the machine, said before it is done -----------------
win_packages=(g++-mingw-w64-i686-posix wine wine32 dpkg-dev googletest make perl patch llvm
              libcpp-httplib-dev curl)
add_i386=""
dpkg --print-foreign-architectures | grep -qx i386 || add_i386=1
missing=()
for p in "${win_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
add_sources=""
apt-cache showsrc openssl 2>/dev/null | grep -q '^Version:' || add_sources=1
if [ -n "$add_i386$add_sources" ] || [ ${#missing[@]} -gt 0 ]; then
  echo "windows.sh changes this machine:"
  [ -z "$add_i386" ] ||
    echo "  - adds the i386 architecture to dpkg (dpkg --add-architecture i386), for Wine"
  [ ${#missing[@]} -eq 0 ] ||
    { echo "  - installs ${missing[*]}"
      echo "    (no package named is upgraded; the installed packages that apt must upgrade"
      echo "    to match their i386 versions are listed next)"; }
  [ -z "$add_sources" ] ||
    { echo "  - unless the target's libraries are in its cache already, adds source entries"
      echo "    of the machine's Debian archives (/etc/apt/sources.list.d/mybook-deb-src.*)"
      echo "    to fetch Debian's openssl, zlib, expat, libxlsxwriter and gettext source packages"; }
fi

# --- packages: Wine needs the i386 architecture -----------------------------
# (install-deps.sh refreshes the package lists before it installs.)
[ -z "$add_i386" ] || $sudo dpkg --add-architecture i386
if [ ${#missing[@]} -gt 0 ]; then
  # Installed packages that apt would replace by another version ("Inst
  # NAME [OLD] (NEW ...)"): multiarch forces these, --no-upgrade cannot.
  upgrades=$(bash scripts/install-deps.sh --simulate "${win_packages[@]}" |
             sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\).*/\1 \2 -> \3/p')
  if [ -n "$upgrades" ]; then
    echo "windows.sh: multiarch makes apt upgrade $(wc -l <<<"$upgrades") installed" \
         "package(s) to the version of their i386 twins:"
    sed 's/^/  /' <<<"$upgrades"
  fi
  bash scripts/install-deps.sh "${win_packages[@]}"
fi

cxx=$host-g++-posix
toolchain_id=$host-gcc-$("$cxx" -dumpfullversion)
cache=${MYBOOK_WIN_CACHE:-${XDG_CACHE_HOME:-/var/cache}/mybook-win}
$sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"

# --- OpenSSL's libcrypto, from Debian's own source package ------------------

# Source entries beside the machine's binary entries of Debian's archives.
enable_debian_sources() {
  local tmp f
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "${f##*/}" != mybook-deb-src.sources ] || continue
    # deb822 stanzas of Debian archives, as source stanzas.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp/src.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] && [ "${f##*/}" != mybook-deb-src.list ] || continue
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' "$f" >>"$tmp/src.list"
  done
  [ -s "$tmp/src.sources" ] &&
    $sudo install -m 644 "$tmp/src.sources" /etc/apt/sources.list.d/mybook-deb-src.sources
  [ -s "$tmp/src.list" ] &&
    $sudo install -m 644 "$tmp/src.list" /etc/apt/sources.list.d/mybook-deb-src.list
  rm -rf "$tmp"
  # The lists are refreshed for the new entries; another apt holding their
  # lock is waited for, up to five minutes.
  local tries=0
  until $sudo apt-get update -qq; do
    tries=$((tries + 1))
    [ $tries -lt 60 ] || return 1
    sleep 5
  done
}

# Builds libcrypto for the target from the source package openssl=$1 into
# $2. Returns 2 when the sources do not download, 1 when the build fails.
build_openssl() {
  local version=$1 out=$2 work log
  work=$(mktemp -d "$cache/openssl-work.XXXXXX")
  log=$work/build.log
  if ! (cd "$work" && apt-get source --download-only "openssl=$version") >"$log" 2>&1; then
    rm -rf "$work"
    return 2
  fi
  # (Steps joined with &&: errexit does not hold inside an if's condition.)
  if ! (
    cd "$work" && dpkg-source -x ./*.dsc src && cd src &&
    # Debian's pic.patch makes the x86 assembly position independent the ELF
    # way, which PE cannot represent.
    { [ ! -f debian/patches/pic.patch ] || patch -R -p1 <debian/patches/pic.patch; } &&
    # no-module: the legacy provider (single DES) is built into libcrypto.a.
    ./Configure mingw --cross-compile-prefix=$host- no-shared no-module no-tests \
      --prefix="$work/install" --libdir=lib &&
    make -j "$jobs" build_libs &&
    make install_dev
  ) >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    rm -rf "$work"
    return 1
  fi
  rm -rf "$out"
  mv "$work/install" "$out"
  rm -rf "$work"
}

# The newest version of the source package whose files download, or one
# already built.
openssl_prefix() {
  local versions version status
  versions=$(apt-cache showsrc openssl 2>/dev/null | sed -n 's/^Version: //p')
  if [ -z "$versions" ]; then
    enable_debian_sources
    versions=$(apt-cache showsrc openssl | sed -n 's/^Version: //p')
  fi
  while read -r version; do
    local out="$cache/openssl-$version-$toolchain_id"
    if [ -f "$out/lib/libcrypto.a" ]; then
      echo "libcrypto $version for $host: from $cache" >&2
      echo "$out"
      return 0
    fi
    echo "building libcrypto $version for $host" >&2
    status=0
    build_openssl "$version" "$out" </dev/null || status=$?
    case $status in
      0) echo "$out"; return 0 ;;
      2) echo "openssl $version: sources not available, trying the next version" >&2 ;;
      *) echo "openssl $version: build failed" >&2; return 1 ;;
    esac
  done < <(sort -u -r -V <<<"$versions")
  echo "no version of openssl's sources could be downloaded" >&2
  return 1
}

# --- GoogleTest for the target, from Debian's sources -----------------------
gtest_prefix() {
  local version out
  version=$(dpkg-query -W -f='${Version}' googletest)
  out="$cache/googletest-$version-$toolchain_id"
  if [ ! -f "$out/lib/libgtest.a" ]; then
    echo "building GoogleTest $version for $host" >&2
    local work
    work=$(mktemp -d "$cache/googletest-work.XXXXXX")
    if ! {
      cmake -S /usr/src/googletest -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$work/install" &&
      cmake --build "$work/build" -j "$jobs" &&
      cmake --install "$work/build"
    } >"$work/build.log" 2>&1; then
      tail -n 30 "$work/build.log" >&2
      rm -rf "$work"
      return 1
    fi
    rm -rf "$out"
    mv "$work/install" "$out"
    rm -rf "$work"
  fi
  echo "$out"
}

# --- cpp-httplib's single header, from Debian's source package --------------
# Debian builds the library split, for Linux; the target takes the same
# release's header as it is shipped upstream, header-only.
httplib_prefix() {
  local version out work
  version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
  out="$cache/cpp-httplib-$version"
  if [ ! -f "$out/include/httplib.h" ]; then
    apt-cache showsrc cpp-httplib 2>/dev/null | grep -q '^Version:' || enable_debian_sources
    work=$(mktemp -d "$cache/cpp-httplib-work.XXXXXX")
    if ! (cd "$work" && apt-get source --download-only "cpp-httplib=$version" &&
          dpkg-source -x ./*.dsc src) >"$work/get.log" 2>&1; then
      tail -n 20 "$work/get.log" >&2
      rm -rf "$work"
      return 1
    fi
    mkdir -p "$work/install/include"
    cp "$work/src/httplib.h" "$work/src/LICENSE" "$work/install/include/"
    rm -rf "$out"
    mv "$work/install" "$out"
    rm -rf "$work"
  fi
  echo "$out"
}

# --- the prefix the toolchain file searches ---------------------------------
# Header-only packages are copied from the build machine's Debian packages,
# so that nothing else of its /usr/include reaches the cross build.
stage_header_package() {
  local package=$1 file rel
  while read -r file; do
    [ -f "$file" ] || continue
    case "$file" in
      /usr/include/*) rel=${file#/usr/} ;;
      # Package files found as <prefix>/<name>/(lib|share)/cmake/<name>/,
      # as deep below the prefix as where Debian installs them.
      /usr/lib/*/cmake/*) rel=$(basename "$(dirname "$file")")/lib/${file#/usr/lib/*/} ;;
      /usr/share/cmake/*) rel=${file#/usr/} ;;
      *) continue ;;
    esac
    mkdir -p "$deps/$(dirname "$rel")"
    cp -P "$file" "$deps/$rel"
    # A header-only package fits any pointer width, whatever the build
    # machine's version file says.
    case "$rel" in
      *ConfigVersion.cmake) sed -i 's/OR "[0-9]*" STREQUAL ""/OR TRUE/' "$deps/$rel" ;;
    esac
  done < <(dpkg -L "$package")
}

rm -rf "$deps"
mkdir -p "$deps"
openssl=$(openssl_prefix)
gtest=$(gtest_prefix)
httplib=$(httplib_prefix)
cp -a "$openssl/." "$gtest/." "$httplib/." "$deps/"

# --- the translators' formats' libraries (scripts/windows-formats.sh) -------
apt-cache showsrc zlib 2>/dev/null | grep -q '^Version:' || enable_debian_sources
formats=$(formats_prefixes "$openssl")
while read -r prefix; do
  cp -a "$prefix/." "$deps/"
done <<<"$formats"
for package in libutfcpp-dev libcli11-dev nlohmann-json3-dev; do
  stage_header_package "$package"
done

# --- Wine: a fresh 32-bit prefix, its server started apart from our pipes ---
export WINEARCH=win32 WINEPREFIX=$build/wine WINEDEBUG=-all
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

# --- build and test ----------------------------------------------------------
fitted cmake --preset windows
fitted cmake --build --preset windows -j "$jobs"
# Wine now and then crashes a program as it exits, after its tests have
# passed (seen once in some tens of runs, never the same test twice), so a
# failing test runs again, up to three times in all; one that fails every
# time still fails the run.
fitted ctest --preset windows -j "$jobs" --repeat until-pass:3 "$@"

# --- booktool serve under Wine: started, its page fetched, stopped ----------
# The Windows server's sockets, its page and its cookie, seen from the
# Linux side of the loopback.
smoke=$build/serve-smoke
rm -rf "$smoke"
mkdir -p "$smoke"
tool_exe=$build/bin/booktool.exe
wine "$tool_exe" build examples/sample_book.json -o "$smoke/book.dat" </dev/null
(cd "$smoke" && exec wine "$tool_exe" serve --no-open book.dat </dev/null >serve.out 2>serve.err) &
serve_pid=$!
for _ in $(seq 300); do
  grep -q '^http://' "$smoke/serve.out" 2>/dev/null && break
  sleep 0.1
done
url=$(grep -m 1 '^http://' "$smoke/serve.out" | tr -d '\r' || true)
smoke_ok=yes
if [ -z "$url" ]; then
  smoke_ok=no
else
  base=${url%%/\?token=*}
  curl -s -c "$smoke/jar" -b "$smoke/jar" -L "$url" -o "$smoke/page.html" || smoke_ok=no
  curl -s -b "$smoke/jar" "$base/api/book" -o "$smoke/book.json" || smoke_ok=no
  grep -q '<script src="/editor.js"' "$smoke/page.html" || smoke_ok=no
  grep -q '"BookName":"Book One"' "$smoke/book.json" || smoke_ok=no
fi
kill "$serve_pid" 2>/dev/null || true
wait "$serve_pid" 2>/dev/null || true
if [ "$smoke_ok" != yes ]; then
  echo "windows.sh: booktool serve under Wine did not serve its page; see $smoke/"
  exit 1
fi
echo "windows.sh: booktool serve under Wine served its page and the book at $base"
