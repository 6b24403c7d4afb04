# Sourced by scripts/windows.sh: the libraries of the translators' workbook,
# XLIFF and PO for the target, each built static from Debian's own source
# package, only the library (no programs, tests or documents): zlib with its
# contrib/minizip, expat, libxlsxwriter (over that zlib and minizip) and
# gettext's libgettextpo (its gettext-tools/libgettextpo alone). Each is
# built once and kept in windows.sh's cache as
# <package>-<version>-<compiler> (libxlsxwriter's key names the zlib it was
# compiled against too, whose minizip structures it shares); the four build
# at once. Uses windows.sh's $cache, $host, $jobs, $toolchain_id and
# $toolchain_file; the source entries of Debian's archives are those
# windows.sh enables for openssl.
#
# formats_prefixes OPENSSL_PREFIX prints the four prefixes, one a line, or
# fails with the end of the failed build's log. libxlsxwriter compiles
# against the headers of the target's libcrypto (its MD5, whose interface
# every OpenSSL 3 keeps), which the program links in after it.

# The versions of the source package $1, newest first.
formats_versions() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# formats_build PACKAGE KEY_SUFFIX LIBRARY BUILDER [ARGUMENTS...]
# The prefix of PACKAGE built by `BUILDER SOURCE_DIR PREFIX ARGUMENTS...`
# (run with errexit, in a subshell of its own, its output in a log): the
# cached one that is complete, else the newest version whose sources
# download, built now. Prints the prefix. A complete prefix holds
# lib/LIBRARY and, in share/mybook-win/, PACKAGE.source ("PACKAGE VERSION")
# and PACKAGE.copyright (Debian's copyright file of the sources), from
# which the build writes the notices of what it links.
formats_build() {
  local package=$1 suffix=$2 library=$3 builder=$4 version out work status
  shift 4
  while read -r version; do
    out=$cache/$package-$version$suffix-$toolchain_id
    if [ -f "$out/lib/$library" ] && [ -f "$out/share/mybook-win/$package.source" ]; then
      echo "$package $version for $host: from $cache" >&2
      echo "$out"
      return 0
    fi
    work=$(mktemp -d "$cache/$package-work.XXXXXX")
    if ! (cd "$work" && apt-get source --download-only "$package=$version") \
        >"$work/build.log" 2>&1; then
      echo "$package $version: sources not available, trying the next version" >&2
      rm -rf "$work"
      continue
    fi
    echo "building $package $version for $host" >&2
    # A job of its own, so that errexit holds inside the builder (the
    # caller runs formats_build as a job too).
    (
      set -e
      cd "$work"
      dpkg-source -x ./*.dsc src
      "$builder" "$work/src" "$work/install" "$@"
      mkdir -p "$work/install/share/mybook-win"
      echo "$package $version" >"$work/install/share/mybook-win/$package.source"
      cp "$work/src/debian/copyright" "$work/install/share/mybook-win/$package.copyright"
    ) </dev/null >>"$work/build.log" 2>&1 &
    status=0
    wait $! || status=$?
    if [ $status -ne 0 ] || [ ! -f "$work/install/lib/$library" ]; then
      echo "$package $version: build failed" >&2
      tail -n 30 "$work/build.log" >&2
      rm -rf "$work"
      return 1
    fi
    rm -rf "$out"
    mv "$work/install" "$out"
    rm -rf "$work"
    echo "$out"
    return 0
  done < <(formats_versions "$package")
  echo "no version of $package's sources could be downloaded" >&2
  return 1
}

# Compiles the C files named after $1 (the output directory) with the
# target's compiler and archives them as $1/lib$2.a; the remaining arguments
# start with the compiler's options, then `--`, then the files.
formats_archive() {
  local out=$1 name=$2 options=()
  shift 2
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  mkdir -p "$out/objects-$name" "$out/lib"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    "$host-gcc-posix ${options[*]} -c {} -o \"$out/objects-$name/\$(basename {} .c).o\""
  "$host-ar" rcs "$out/lib/lib$name.a" "$out/objects-$name"/*.o
  rm -rf "$out/objects-$name"
}

# zlib and minizip (contrib/minizip, with its Win32 file functions, which
# libxlsxwriter writes a workbook through for a UTF-8 file name); neither
# has a cross build of its own in Debian's sources, so their files are
# compiled as their makefiles list them.
formats_build_zlib() {
  local src=$1 out=$2
  cd "$src"
  formats_archive "$out" z -O2 -- adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c \
    gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  formats_archive "$out" minizip -O2 -I. -- contrib/minizip/ioapi.c contrib/minizip/iowin32.c \
    contrib/minizip/mztools.c contrib/minizip/unzip.c contrib/minizip/zip.c
  mkdir -p "$out/include/minizip"
  cp zlib.h zconf.h "$out/include/"
  (cd contrib/minizip && cp crypt.h ioapi.h iowin32.h mztools.h unzip.h zip.h "$out/include/minizip/")
}

# formats_configure SOURCE PREFIX CMAKE_OPTIONS..., then formats_install
# SOURCE: a CMake build for the target, the library alone.
formats_configure() {
  local src=$1 out=$2
  shift 2
  cmake -S "$src" -B "$src/build-$host" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF "$@"
}
formats_install() {
  cmake --build "$1/build-$host" -j "$jobs"
  cmake --install "$1/build-$host"
}

# Expat, named libexpat.a whatever its build names it (libexpatMD.a for
# Windows). Debian's fixes test `XML_DTD == 1`, as its own build (autoconf)
# defines it; the CMake build's configuration header defines it empty.
formats_build_expat() {
  local src=$1/expat out=$2 library
  formats_configure "$src" "$out" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF
  sed -i 's/^#define XML_DTD *$/#define XML_DTD 1/' "$src/build-$host/expat_config.h"
  grep -qx '#define XML_DTD 1' "$src/build-$host/expat_config.h"
  formats_install "$src"
  for library in "$out"/lib/*expat*.a; do
    [ "$library" = "$out/lib/libexpat.a" ] || mv "$library" "$out/lib/libexpat.a"
  done
  rm -rf "$out/lib/cmake" "$out/share/doc"
}

# libxlsxwriter over the zlib and minizip in $3, as Debian builds it: with
# that minizip and with libcrypto's MD5 (from $4), whose names its own MD5
# would take too in a program that links both.
formats_build_xlsxwriter() {
  local src=$1 out=$2 zlib=$3 openssl=$4
  formats_configure "$src" "$out" -DMYBOOK_WIN_DEPS="$zlib;$openssl" -DUSE_SYSTEM_MINIZIP=ON \
    -DUSE_OPENSSL_MD5=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  formats_install "$src"
  rm -rf "$out/lib/pkgconfig"
}

# libgettextpo alone: gettext-tools configured for the target without what
# the library does not use, then its one directory built. Debian's patches
# touch makefiles' sources the library's build does not depend on; the
# generated files are dated after them, so that make does not ask for
# automake. Without iconv (Windows has none) the library reads UTF-8 as
# bytes, which is what the PO tables are. Its version resource is left out
# of the archive: it would become the program's.
formats_build_gettextpo() {
  local src=$1 out=$2
  touch "$src/.generated"
  find "$src" \( -name Makefile.in -o -name aclocal.m4 -o -name configure -o -name config.h.in \) \
    -exec touch -r "$src/.generated" {} +
  mkdir "$src/build-$host"
  cd "$src/build-$host"
  ../gettext-tools/configure --host="$host" CC="$host-gcc-posix" --prefix="$out" \
    --disable-shared --enable-static --disable-nls --disable-java --disable-csharp \
    --disable-openmp --disable-curses --disable-acl --disable-xattr --disable-c++ \
    --without-emacs --without-git --without-cvs --without-bzip2 --without-xz \
    --with-included-libunistring --with-included-libxml --disable-dependency-tracking
  make -C libgettextpo -j "$jobs"
  mkdir -p "$out/lib" "$out/include"
  cp libgettextpo/.libs/libgettextpo.a "$out/lib/"
  "$host-ar" d "$out/lib/libgettextpo.a" libgettextpo.res.o
  cp libgettextpo/gettext-po.h "$out/include/"
}

formats_prefixes() {  # formats_prefixes OPENSSL_PREFIX
  local openssl=$1 dir status=0 zlib zlib_version expat_job gettext_job
  dir=$(mktemp -d)
  # Each build is a job of its own, never a condition's part, where errexit
  # would not hold in its builder. zlib first (libxlsxwriter builds over
  # it), beside expat and gettext.
  formats_build expat "" libexpat.a formats_build_expat >"$dir/expat" &
  expat_job=$!
  formats_build gettext "" libgettextpo.a formats_build_gettextpo >"$dir/gettext" &
  gettext_job=$!
  formats_build zlib "" libminizip.a formats_build_zlib >"$dir/zlib" &
  wait $! || status=1
  if [ $status -eq 0 ]; then
    zlib=$(cat "$dir/zlib")
    zlib_version=${zlib#"$cache"/zlib-}
    zlib_version=${zlib_version%-"$toolchain_id"}
    formats_build libxlsxwriter "-zlib-$zlib_version" libxlsxwriter.a \
      formats_build_xlsxwriter "$zlib" "$openssl" >"$dir/xlsxwriter" &
    wait $! || status=1
  fi
  wait $expat_job || status=1
  wait $gettext_job || status=1
  [ $status -ne 0 ] || cat "$dir/zlib" "$dir/expat" "$dir/xlsxwriter" "$dir/gettext"
  rm -rf "$dir"
  return $status
}
