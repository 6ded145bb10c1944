#!/bin/sh
# Builds the Debian package from a copy of this tree (build folders and .git
# left out), so nothing is written beside the tree.  The .deb, .buildinfo and
# .changes end up in the folder given (default build-deb).
set -eu
out=${1:-build-deb}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(cd "$top" && dpkg-parsechangelog -S Version)
src="$out/src/quizlantern-$version"
rm -rf "$out/src"
mkdir -p "$src"
(cd "$top" && tar --exclude=./.git --exclude='./build' --exclude='./build-*' --exclude='./obj-*' \
  --exclude=./debian/.debhelper --exclude=./debian/quizlantern -cf - .) | (cd "$src" && tar -xf -)
rm -f "$out"/quizlantern_* "$out"/quizlantern-dbgsym_*
(cd "$src" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" dpkg-buildpackage -us -uc -b)
for f in "$out"/src/quizlantern_* "$out"/src/quizlantern-dbgsym_*; do
  if [ -e "$f" ]; then mv "$f" "$out"/; fi
done
rm -rf "$out/src"
ls "$out"/quizlantern_*.deb
