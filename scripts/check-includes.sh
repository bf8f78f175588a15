#!/usr/bin/env bash
# Fails when a file includes across folders in a way src/DEPENDENCIES does not allow.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed=$(sed -n 's/^\([a-z]*\) -> \([A-Za-z_./]*\):.*/\1 -> \2/p' src/DEPENDENCIES)
folders=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n')
bad=0
while IFS= read -r file; do
  from=$(echo "$file" | cut -d/ -f1)
  [ "$from" = src ] && from=$(echo "$file" | cut -d/ -f2)
  while IFS= read -r target; do
    to=${target%%/*}
    [ "$to" = "$from" ] && continue
    if [ "$from" = sim ]; then
      edge="sim -> $target"
    else
      echo "$folders sim" | tr ' ' '\n' | grep -qx "$to" || continue
      edge="$from -> $to"
    fi
    if ! grep -qxF "$edge" <<<"$allowed"; then
      echo "$file: #include \"$target\" is not allowed ($edge is not in src/DEPENDENCIES)"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' 'sim/*.cpp' 'sim/*.h')
[ "$bad" -eq 0 ] && echo "Includes follow src/DEPENDENCIES."
exit "$bad"
