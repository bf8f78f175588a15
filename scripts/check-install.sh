#!/usr/bin/env bash
# Unpacks the Debian package into a temporary root, runs the installed program from there
# with a fresh home, once more with a home that cannot hold a documents folder, and once on
# an X server to see its window as the desktop does; checks the desktop entry and the
# AppStream file with their validators, the manual pages and the documents.
# Usage: scripts/check-install.sh [package, default build-package/kvr4_*.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/x-session.sh

package=${1:-$(ls build-package/kvr4_*.deb)}
root=$(mktemp -d)
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  stop_x_session
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

dpkg-deb -x "$package" "$root/dest"
prefix=$root/dest/usr
app_id=org.example.kvr4
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

desktop-file-validate "$desktop" || fail "desktop entry not valid"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo"
  fail "AppStream file not valid"
}
# The main entry and each action start an installed program; the second action tries the
# simulated device.
while read -r exec_name; do
  [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which is not installed"
done < <(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
grep -qx 'Categories=Development;Electronics;\(HardwareSettings;\)\?' "$desktop" ||
  fail "the desktop entry is not filed under Development and Electronics"
sed -n '/^\[Desktop Action simulator\]/,/^\[/p' "$desktop" | grep -qx 'Exec=kvr4 --simulator' ||
  fail "the desktop entry has no action that runs kvr4 --simulator"
# AppStream names every installed program, and its screenshot is the README's picture at its size.
for program in "$prefix"/bin/*; do
  grep -q "<binary>$(basename "$program")</binary>" "$metainfo" ||
    fail "the AppStream file does not provide $(basename "$program")"
done
shot_size=$(file docs/main-window.png | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\),.*/width="\1" height="\2"/p')
grep -q "<image type=\"source\" $shot_size>[^<]*/docs/main-window.png</image>" "$metainfo" ||
  fail "the AppStream screenshot is not docs/main-window.png ($shot_size)"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 32 48 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png" |
    grep -q "PNG image data, $size x $size" || fail "no $size px icon $icon"
done
# Each manual page has examples and related pages beyond its --help, and the release's date
# (not the build's); the program's own page says where its files go.
release_month=$(LC_ALL=C date -u -d "$(sed -n 's/.*<release [^>]*date="\([^"]*\)".*/\1/p' "$metainfo")" '+%B %Y')
for program in kvr4 kvr4-tool kvr4-sim kvr4-hexwrite kvr4-dbc; do
  page=$prefix/share/man/man1/$program.1.gz
  [ -s "$page" ] || fail "no manual page for $program"
  env QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --help | grep -q "^Usage: " ||
    fail "$program --help says no usage"
  sections=(EXAMPLES '"SEE ALSO"')
  [ "$program" = kvr4-sim ] || sections+=(FILES)
  [ "$program" = kvr4-tool ] && sections+=('"EXIT STATUS"')
  for section in "${sections[@]}"; do
    zcat "$page" | grep -qx "\.SH $section" || fail "the manual page of $program has no $section"
  done
  zcat "$page" | grep -q "^\.TH .* \"$release_month\"" ||
    fail "the manual page of $program is not dated $release_month"
done
for doc in copyright changelog.gz; do
  [ -s "$prefix/share/doc/kvr4/$doc" ] || fail "no $doc in share/doc/kvr4"
done
for folder in Styles Language Hex; do
  [ -d "$prefix/share/kvr4/$folder" ] || fail "share/kvr4/$folder not installed"
done
# Every style beside the default one, so that the main window offers them all.
for style in resources/Styles/*.style; do
  [ -s "$prefix/share/kvr4/Styles/${style##*/}" ] || fail "style ${style##*/} not installed"
done
[ -s "$prefix/share/kvr4/Hex/KV-R4 demo 1.21.hex" ] || fail "no demonstration firmware file in share/kvr4/Hex"
demo_dbc="$prefix/share/kvr4/Database/KV-R4 demo.dbc"
[ -s "$demo_dbc" ] || fail "no demonstration database in share/kvr4/Database"
# The database tool: the demonstration database into a J1939 table and back out, and a
# malformed database refused.
"$prefix/bin/kvr4-dbc" import "$demo_dbc" "$root/J1939.ini" >/dev/null || fail "kvr4-dbc import failed"
"$prefix/bin/kvr4-dbc" export "$root/J1939.ini" "$root/back.dbc" >/dev/null || fail "kvr4-dbc export failed"
grep -q "^ SG_ Engine_speed " "$root/back.dbc" || fail "kvr4-dbc lost the engine speed"
printf 'BO_ 1 A: 8 X\n SG_ broken\n' >"$root/bad.dbc"
if "$prefix/bin/kvr4-dbc" import "$root/bad.dbc" "$root/J1939.ini" 2>/dev/null; then
  fail "kvr4-dbc took a malformed database"
fi

# The command-line tool against the simulated device, with a home of its own: a vehicle file
# read, a value changed, written back and compared; a refused byte listed with its exit code.
tool() {
  env -u XDG_CONFIG_HOME HOME="$root/tool-home" timeout 120 "$prefix/bin/kvr4-tool" --quiet "$@"
}
mkdir -p "$root/tool-home"
tool --simulator read "$root/AB123.cfg" 2>/dev/null || fail "kvr4-tool read failed"
sed -i 's/^CLV_Limit=.*/CLV_Limit=66/' "$root/AB123.cfg"
[ "$(tool --simulator write "$root/AB123.cfg")" = "The device kept the configuration." ] ||
  fail "kvr4-tool write was not verified"
status=0
tool --simulator --drop-config-byte 65 --json write "$root/AB123.cfg" >"$root/refused.json" || status=$?
[ $status -eq 3 ] && grep -q '"not_kept":\["CLV threshold limit"\]' "$root/refused.json" ||
  fail "kvr4-tool did not list the refused byte (exit $status)"
[ "$(tool --simulator --json info | grep -o '"firmware":"[^"]*"')" = '"firmware":"1.20"' ] ||
  fail "kvr4-tool info did not tell the firmware"

# The installed program with a home of its own: XDG_CONFIG_HOME could name other folders.
run() {
  local home=$1
  shift
  env -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen timeout 120 "$prefix/bin/kvr4" "$@"
}

release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")
version=$(run "$root/home" --version 2>/dev/null)
[ "$version" = "KV-R4 $release" ] || fail "--version says '$version', the AppStream file $release"
for program in kvr4-tool kvr4-sim kvr4-hexwrite kvr4-dbc; do
  version=$("$prefix/bin/$program" --version)
  [ "$version" = "$program $release" ] || fail "$program --version says '$version'"
done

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

# The running window as the desktop sees it: its class is the desktop entry's StartupWMClass,
# and it carries the icon in every size.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
mkdir "$root/x"
start_x_session "$root/x" || fail "no X server to look at the window"
env -u XDG_CONFIG_HOME HOME="$root/home" DISPLAY="$X_DISPLAY" QT_QPA_PLATFORM=xcb \
  "$prefix/bin/kvr4" --simulator >"$root/x/kvr4.log" 2>&1 &
app=$!
window=
for _ in $(seq 300); do
  window=$(DISPLAY=$X_DISPLAY xprop -root _NET_CLIENT_LIST | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$window" ] && break
  kill -0 $app 2>/dev/null || { cat "$root/x/kvr4.log" >&2; fail "the program ended"; }
  sleep 0.1
done
[ -n "$window" ] || fail "no window came up on the X server"
class=$(DISPLAY=$X_DISPLAY xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
[ "$class" = "$wm_class" ] ||
  fail "the window's class is '$class', the desktop entry's StartupWMClass '$wm_class'"
# xprop shows only the start of a long property unless told more; the six icons take 360 kB.
icons=$(DISPLAY=$X_DISPLAY xprop -id "$window" -len 1048576 _NET_WM_ICON |
  sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -n | tr '\n' ' ')
for size in 16 32 48 64 128 256; do
  grep -qw "${size}x$size" <<<"$icons" || fail "the window has no $size px icon (it has: $icons)"
done
kill $app
wait $app 2>/dev/null || true
app=

echo "Installed package checked: $(basename "$package"), window class $class, icons ${icons% }."
