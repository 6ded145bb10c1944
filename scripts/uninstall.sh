#!/bin/sh
# Removes what `make install` put under DESTDIR and PREFIX: the files the
# install rules of build folder $1 place there, then the folders the install
# made (noted by install.sh) when they are empty; folders that were there
# before stay.  Usage: uninstall.sh BUILD PREFIX
set -eu
build=$1
prefix=$2
destdir=${DESTDIR:-}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
docdir=$(cd "$stage" && find . -type d -name quizlantern -path '*/doc/*' | head -n 1)
record=""
[ -n "$docdir" ] && record="$destdir/${docdir#./}/.folders-made"
made=""
if [ -n "$record" ] && [ -f "$record" ]; then
  made=$(cat "$record")
  rm -f "$record"
fi
(cd "$stage" && find . ! -type d) | while read -r f; do
  target="$destdir/${f#./}"
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f "$target"
    echo "Removed: $target"
  fi
done
# Deepest first; a folder that holds anything else stays.
printf '%s\n' "$made" | awk 'NF { print length($0) "\t" $0 }' | sort -rn | cut -f2- | while read -r d; do
  rmdir "$destdir/$d" 2>/dev/null || true
done
# Without a record (an install by an older script): the package's own folders.
if [ -n "$docdir" ]; then
  rmdir "$destdir/${docdir#./}/examples" 2>/dev/null || true
  rmdir "$destdir/${docdir#./}" 2>/dev/null || true
fi
