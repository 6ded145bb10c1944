#!/bin/sh
# Removes what `make install` put under DESTDIR and PREFIX: the files the
# install rules of build folder $1 place there, then the package's own folders
# when they are empty.  Usage: uninstall.sh BUILD PREFIX
set -eu
build=$1
prefix=$2
destdir=${DESTDIR:-}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$stage" && find . ! -type d) | while read -r f; do
  target="$destdir/${f#./}"
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f "$target"
    echo "Removed: $target"
  fi
done
docdir=$(cd "$stage" && find . -type d -name quizlantern -path '*/doc/*' | head -n 1)
if [ -n "$docdir" ]; then
  rmdir "$destdir/${docdir#./}/examples" 2>/dev/null || true
  rmdir "$destdir/${docdir#./}" 2>/dev/null || true
fi
