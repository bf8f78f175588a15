#!/usr/bin/env bash
# Installs the Debian packages that the named uses need, and no others:
#   run      build the program and run it
#   test     build and run the tests (offscreen and on an X server), check the install
#   package  build the Debian package and check it with lintian
#   fuzz     build and run the fuzz targets
# Usage: scripts/install-deps.sh USE... (test takes in run and package).
# Safe to run again: packages already present are left as they are.
set -euo pipefail

[ $# -gt 0 ] || { echo "Usage: $0 run|test|package|fuzz..." >&2; exit 2; }

BUILD=(
  g++ cmake make ccache
  qt6-base-dev qt6-serialport-dev libsimpleini-dev
  # the icons, drawn from the SVG, and the manual pages, from the programs' --help
  librsvg2-bin help2man
)
# a font, and Qt's platform for X11 to run on a desktop
RUN=("${BUILD[@]}" fonts-dejavu-core qt6-qpa-plugins libxcb-cursor0)
# the package with its library dependencies
PACKAGE=("${BUILD[@]}" dpkg-dev file)
TEST=(
  "${RUN[@]}" "${PACKAGE[@]}"
  # the package's check, the desktop files' validators
  lintian desktop-file-utils appstream
  # the window tests' second run and the install check's look at the running window: an X
  # server, a small window manager, xprop
  xvfb openbox x11-utils
  # an independent reader of the CAN databases the program writes
  python3-canmatrix
  # an independent reader of kvr4-tool's listen output (candump log), and log2asc
  python3-can can-utils
)

PACKAGES=()
fuzz=0
for use in "$@"; do
  case $use in
    run) PACKAGES+=("${RUN[@]}") ;;
    test) PACKAGES+=("${TEST[@]}") ;;
    package) PACKAGES+=("${PACKAGE[@]}") ;;
    # clang with libFuzzer, llvm-symbolizer; the sanitizer runtimes are added below
    fuzz) PACKAGES+=("${BUILD[@]}" clang llvm) fuzz=1 ;;
    *) echo "$0: unknown use '$use'" >&2; exit 2 ;;
  esac
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
updated=0
install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ $updated -eq 0 ]; then
    $SUDO apt-get update
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
}

install $(printf '%s\n' "${PACKAGES[@]}" | sort -u)

# libFuzzer and the sanitizer runtimes of the clang version that "clang" stands for: some
# releases' clang only recommends them.
if [ $fuzz -eq 1 ]; then
  version=$(dpkg-query -W -f='${Depends}' clang | sed -n 's/.*clang-\([0-9][0-9]*\).*/\1/p')
  runtime=libclang-rt-$version-dev
  if [ -n "$version" ] && apt-cache show "$runtime" >/dev/null 2>&1; then
    install "$runtime"
  fi
fi
