#!/bin/sh
# Installs build folder $1 under DESTDIR and PREFIX, and notes in the
# package's doc folder which folders did not exist before, so that the
# uninstall removes those and no others.  Usage: install.sh BUILD PREFIX
set -eu
build=$1
prefix=$2
destdir=${DESTDIR:-}
stage=$(mktemp -d)
made=$(mktemp)
trap 'rm -rf "$stage" "$made"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$stage" && find . -mindepth 1 -type d) | sort | while read -r d; do
  [ -d "$destdir/${d#./}" ] || echo "${d#./}" >>"$made"
done
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
docdir=$(cd "$stage" && find . -type d -name quizlantern -path '*/doc/*' | head -n 1)
if [ -n "$docdir" ]; then
  record="$destdir/${docdir#./}/.folders-made"
  # A reinstall keeps the folders the first install made.
  [ -f "$record" ] && cat "$record" >>"$made"
  sort -u "$made" >"$record.new" && mv "$record.new" "$record"
fi
