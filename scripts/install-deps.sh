#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  g++ cmake make ccache
  qt6-base-dev qt6-serialport-dev libsimpleini-dev
  fonts-dejavu-core
  # the icon, the package and the install check
  librsvg2-bin file dpkg-dev desktop-file-utils appstream
  # the window tests' second run: an X server, a small window manager and Qt's xcb platform
  xvfb openbox qt6-qpa-plugins libxcb-cursor0
  # the fuzz targets: clang with libFuzzer and its sanitizer runtimes, llvm-symbolizer
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
