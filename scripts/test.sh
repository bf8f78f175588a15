#!/usr/bin/env bash
# Installs the dependencies, builds without warnings and runs every test twice:
# once in a plain build and once with AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-includes.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1

for variant in build build-sanitize; do
  sanitize=OFF
  [ "$variant" = build-sanitize ] && sanitize=ON
  echo "== $variant"
  cmake -S . -B "$variant" -DCMAKE_BUILD_TYPE=Debug -DKVR4_WERROR=ON -DKVR4_SANITIZE=$sanitize >/dev/null
  cmake --build "$variant" -j "$jobs"
  ctest --test-dir "$variant" --output-on-failure -j "$jobs"
done

bash scripts/fuzz.sh
