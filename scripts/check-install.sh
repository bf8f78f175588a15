#!/usr/bin/env bash
# Installs a built tree into a temporary root as the package does (prefix /usr), runs the
# installed program from there with a fresh home, once more with a home that cannot hold
# a documents folder, and checks the desktop entry and the AppStream file with their
# validators. Usage: scripts/check-install.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >/dev/null
prefix=$root/dest/usr
app_id=org.example.kvr4
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

desktop-file-validate "$desktop" || fail "desktop entry not valid"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo"
  fail "AppStream file not valid"
}
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
file "$prefix/share/icons/hicolor/256x256/apps/$icon.png" | grep -q "PNG image data, 256 x 256" ||
  fail "no 256 px icon $icon"
for folder in Styles Language Hex; do
  [ -d "$prefix/share/kvr4/$folder" ] || fail "share/kvr4/$folder not installed"
done
[ -s "$prefix/share/kvr4/Hex/KV-R4 demo 1.21.hex" ] || fail "no demonstration firmware file in share/kvr4/Hex"

# The installed program with a home of its own: XDG_CONFIG_HOME could name other folders.
run() {
  local home=$1
  shift
  env -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen timeout 120 "$prefix/bin/kvr4" "$@"
}

release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")
version=$(run "$root/home" --version 2>/dev/null)
[ "$version" = "KV-R4 $release" ] || fail "--version says '$version', the AppStream file $release"

run "$root/home" --simulator --screenshot "$root/shot.png" >/dev/null 2>&1 ||
  fail "the installed program showed no live values"
[ -s "$root/shot.png" ] || fail "no screenshot written"
user=$root/home/Documents/KV-R4
[ -d "$user/Config" ] && [ -d "$user/Command" ] && [ -f "$user/J1979.ini" ] ||
  fail "user files not in Documents/KV-R4"
[ "$(ls "$root/home/Documents")" = KV-R4 ] || fail "other folders made in Documents"

# A home that is a plain file: nothing can be saved, the program still shows live values.
echo "not a folder" >"$root/file-home"
run "$root/file-home" --simulator --screenshot "$root/shot-no-home.png" >/dev/null 2>&1 ||
  fail "without a documents folder the program showed no live values"

echo "Installed layout checked: $prefix (kvr4 $release)."
