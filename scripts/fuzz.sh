#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for a fixed number of inputs, starting from a copy of its seed
# corpus in fuzz/corpus/ (the repository is never written). A crash, a hang over 2 s or a
# leak fails the run; the input that caused it is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Inputs per target: about 20 s of processor time each on the two-core development machine
# (measured per input under the sanitizers).
declare -A RUNS=(
  [cfg]=5000 [commands]=5000 [dbc]=800 [firmware]=30000 [ini]=12000 [language]=10000
  [link]=4000 [listen]=10000 [maths]=800000 [settings]=10000
)

bash scripts/install-deps.sh fuzz
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKVR4_FUZZ=ON -DKVR4_TESTS=OFF -DKVR4_WERROR=ON >/dev/null
cmake --build build-fuzz --target fuzzers -j "$(nproc)"

# The targets write their files to a private temporary folder: in memory when there is one.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$PWD/build-fuzz/artifacts
mkdir -p "$artifacts"
# The test command turns leak detection off for the unit tests; here it is on.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One seed: every run of the test command tries the same inputs, so a red run can be
# repeated. Longer runs by hand (README) explore with seeds of their own.
failed=()
for name in $(printf '%s\n' "${!RUNS[@]}" | sort); do
  cp -r "fuzz/corpus/$name" "$work/$name"
  log=$work/$name.log
  if (cd "$work" && "$OLDPWD/build-fuzz/bin/fuzz_$name" -runs="${RUNS[$name]}" -seed=1 -timeout=2 \
        -detect_leaks=1 -artifact_prefix="$artifacts/$name-" "$work/$name") >"$log" 2>&1; then
    # The last status line: inputs, coverage (cov: edges, ft: features) and speed.
    echo "fuzz_$name: $(grep -E '^#[0-9]+' "$log" | tail -1 | tr -s '\t ' ' ')"
  else
    tail -n 60 "$log"
    echo "fuzz_$name: FAILED (input kept in $artifacts/)"
    failed+=("$name")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "Failed: ${failed[*]}"; exit 1; }
echo "Every fuzz target passed."
