#!/usr/bin/env bash
# Installs the dependencies, builds without warnings and runs every test twice:
# once in a plain build and once with AddressSanitizer and UndefinedBehaviorSanitizer;
# in each, the window tests run offscreen and again on an X server with a window manager.
# Then it builds the Debian package, checks it with lintian, installs it into a temporary
# root and checks the installed program, and runs the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test fuzz
bash scripts/check-includes.sh
source scripts/x-session.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1

# Runs the window tests once more on an X server with a window manager and Qt's xcb platform:
# geometry, maximising and resizing behave there as on a desktop.
run_gui_tests_on_x() {
  local bin=$1 dir status=0
  dir=$(mktemp -d)
  if ! start_x_session "$dir"; then
    rm -rf "$dir"
    return 1
  fi
  echo "-- window tests on $X_DISPLAY (xcb, openbox)"
  for test in "$bin"/*_gui_*; do
    [ -x "$test" ] || continue
    if ! DISPLAY=$X_DISPLAY QT_QPA_PLATFORM=xcb timeout 300 "$test" >"$dir/out" 2>&1; then
      cat "$dir/out"
      echo "FAILED under xcb: $(basename "$test")"
      status=1
    else
      tail -n 2 "$dir/out" | head -n 1 | sed "s/^/$(basename "$test"): /"
    fi
  done
  stop_x_session
  rm -rf "$dir"
  return $status
}

# Root reads and writes whatever the permissions say, so the file tests skip their read-only
# folder and unreadable file rows there: as root they run once more as an ordinary user, from
# a copy that user can reach.
run_file_tests_unprivileged() {
  [ "$(id -u)" -eq 0 ] || return 0
  local dir status=0
  dir=$(mktemp -d)
  chmod 1777 "$dir"
  cp "$1/app_files" "$dir/"
  echo "-- file tests as user nobody"
  (cd "$dir" && TMPDIR="$dir" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    ./app_files >"$dir/out" 2>&1) || status=1
  if [ $status -ne 0 ] || grep -q "^SKIP" "$dir/out"; then
    cat "$dir/out"
    echo "FAILED as user nobody: app_files"
    status=1
  else
    grep "^Totals" "$dir/out" | sed "s/^/app_files as nobody: /"
  fi
  rm -rf "$dir"
  return $status
}

for variant in build build-sanitize; do
  sanitize=OFF
  [ "$variant" = build-sanitize ] && sanitize=ON
  echo "== $variant"
  cmake -S . -B "$variant" -DCMAKE_BUILD_TYPE=Debug -DKVR4_WERROR=ON -DKVR4_SANITIZE=$sanitize >/dev/null
  cmake --build "$variant" -j "$jobs"
  ctest --test-dir "$variant" --output-on-failure -j "$jobs"
  run_file_tests_unprivileged "$variant/bin"
  run_gui_tests_on_x "$variant/bin"
done

# The package as users get it: built for release, checked by lintian and installed.
bash scripts/package.sh
package=$(ls build-package/kvr4_*.deb)
lintian --fail-on error,warning --info "$package"
echo "lintian: no errors, no warnings."
bash scripts/check-install.sh "$package"
bash scripts/fuzz.sh
