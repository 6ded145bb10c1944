#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing.
# With "fuzz": also the compiler and runtime the fuzz targets are built with;
# with "bench": also the programs the figures are measured against.
PKGS="g++ cmake ninja-build make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libasound2-dev alsa-utils sox libcups2-dev cups cups-client libsqlite3-dev nettle-dev libpq-dev postgresql libutf8proc-dev libzip-dev zlib1g-dev libcairo2-dev fonts-dejavu-core chromium poppler-utils scdoc man-db debhelper dpkg-dev fakeroot lintian"
[ "$1" = "fuzz" ] && PKGS="$PKGS clang-14 libclang-rt-14-dev"
[ "$1" = "bench" ] && PKGS="$PKGS nano"
missing=""
for p in $PKGS; do
  # Installed, also while dpkg is still running its triggers (another install).
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq "install ok (installed|triggers-awaited|triggers-pending)" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "Missing packages:$missing"
  echo "Install them as root with: apt-get install -y$missing"
  exit 1
fi
echo "Installing:$missing"
# Another dpkg run (one whose triggers are running counts its packages as not
# yet installed) is waited for rather than failed on.
WAIT="-o DPkg::Lock::Timeout=600"
$SUDO apt-get $WAIT update -q && DEBIAN_FRONTEND=noninteractive $SUDO apt-get $WAIT install -y -q $missing
