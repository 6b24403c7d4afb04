#!/usr/bin/env bash
# Makes the release of the version in CMakeLists.txt: checks that
# CHANGELOG.md has its section, runs the suite (test.sh), builds and checks
# the Debian packages (deb-check.sh), cross-builds the Windows DLL with its
# suite under Wine (windows.sh), packs and checks the .zip and its -dbg .zip
# (zip-check.sh), then puts every artefact, with the source tarball of the
# commit, into build/release/<version>/ beside their SHA256SUMS.
# Usage: scripts/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
version=$(sed -n 's/^project(mybook VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
grep -Eqx "## $version - [0-9]{4}-[0-9]{2}-[0-9]{2}" CHANGELOG.md ||
  { echo "release: CHANGELOG.md has no section \"## $version - DATE\""; exit 1; }
[ "$(grep -m1 '^## [0-9]' CHANGELOG.md | cut -d' ' -f2)" = "$version" ] ||
  { echo "release: $version is not CHANGELOG.md's newest section"; exit 1; }
if [ -n "$(git status --porcelain)" ]; then
  echo "release: the work tree has changes that are not committed; the source" \
       "tarball holds the commit alone"
fi

bash scripts/test.sh
bash scripts/deb-check.sh
bash scripts/windows.sh
bash scripts/zip-check.sh

out=build/release/$version
rm -rf "$out"
mkdir -p "$out"
git archive --format=tar.gz --prefix="mybook-$version/" -o "$out/mybook-$version.tar.gz" HEAD
cp build/debs/*_"$version"_*.deb "$out/"
cp "build/windows/mybook-$version-win32.zip" "build/windows/mybook-$version-win32-dbg.zip" "$out/"
(cd "$out" && sha256sum -- * >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "release $version in $out:"
(cd "$out" && ls -l --time-style=+ -- * | awk '{print "  " $5 "\t" $NF}')
echo "tag it with: git tag -a v$version -m \"mybook $version\" $(git rev-parse --short HEAD)"
