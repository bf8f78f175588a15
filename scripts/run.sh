#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it against the built-in
# simulated KV-R4. Without a display it says so, runs the program offscreen and saves a
# picture of the main window instead: kvr4-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKVR4_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target kvr4

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build-release/bin/kvr4 --simulator "$@"
fi
echo "No display found: running offscreen against the simulated device and saving a screenshot."
QT_QPA_PLATFORM=offscreen build-release/bin/kvr4 --simulator --screenshot kvr4-screenshot.png "$@"
