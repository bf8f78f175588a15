#!/usr/bin/env bash
# Installs the dependencies, builds without warnings and runs every test twice:
# once in a plain build and once with AddressSanitizer and UndefinedBehaviorSanitizer;
# in each, the window tests run offscreen and again on an X server with a window manager.
# Then it installs the plain build into a temporary root and checks the installed program,
# and runs the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-includes.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1

# Runs the window tests once more on an X server (Xvfb, on a free display) with a window
# manager (openbox) and Qt's xcb platform: geometry, maximising and resizing behave there as
# on a desktop. Stops both when done; fails when the server or the manager does not start.
run_gui_tests_on_x() {
  local bin=$1 dir display status=0
  dir=$(mktemp -d)
  exec {fd}>"$dir/display"
  Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  local xvfb=$!
  exec {fd}>&-
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null || true
    return 1
  fi
  display=":$(head -1 "$dir/display")"
  DISPLAY=$display openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/openbox.log" 2>&1 &
  local wm=$!
  for _ in $(seq 100); do
    [ -e "$dir/wm-ready" ] && break
    sleep 0.1
  done
  if [ ! -e "$dir/wm-ready" ]; then
    echo "openbox did not start on $display:" >&2
    cat "$dir/openbox.log" >&2
    status=1
  else
    echo "-- window tests on $display (xcb, openbox)"
    for test in "$bin"/*_gui_*; do
      [ -x "$test" ] || continue
      if ! DISPLAY=$display QT_QPA_PLATFORM=xcb timeout 300 "$test" >"$dir/out" 2>&1; then
        cat "$dir/out"
        echo "FAILED under xcb: $(basename "$test")"
        status=1
      else
        tail -n 2 "$dir/out" | head -n 1 | sed "s/^/$(basename "$test"): /"
      fi
    done
  fi
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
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

bash scripts/check-install.sh build
bash scripts/fuzz.sh
