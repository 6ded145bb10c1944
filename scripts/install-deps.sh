#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing.
PKGS="g++ cmake ninja-build make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libasound2-dev alsa-utils sox"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
else
  echo "Missing packages:$missing"
  echo "Install them with: sudo apt-get install -y$missing"
  exit 1
fi
