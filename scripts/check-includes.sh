#!/usr/bin/env bash
# Fails when a file includes across folders in a way src/DEPENDENCIES does not allow, and
# first of all when a file outside src/ui includes a window header.
set -euo pipefail
cd "$(dirname "$0")/.."

# A file's or an include's folder: the area under src/ (app, link, ...), or ui/<area>.
folder_of() { sed -E 's#^(ui/[^/]+|[^/]+)/.*#\1#' <<<"$1"; }

allowed=$(sed -n 's/^\([a-z/*]*\) -> \([A-Za-z_./]*\):.*/\1 \2/p' src/DEPENDENCIES)
# An edge is allowed when a line's from and to match; "ui/*" is every window area but the
# widgets, which sit below the windows.
allows() {
  local a b
  while read -r a b; do
    if [ "$a" = "ui/*" ]; then
      [[ "$1" == ui/* && "$1" != ui/widgets && "$2" == "$b" ]] && return 0
    else
      [[ "$1" == "$a" && "$2" == "$b" ]] && return 0
    fi
  done <<<"$allowed"
  return 1
}
folders=$( (cd src && find . -mindepth 1 -maxdepth 2 -type d -printf '%P\n') | grep -vx ui)
bad=0
while IFS= read -r file; do
  case "$file" in
    src/*) from=$(folder_of "${file#src/}") ;;
    *) from=${file%%/*} ;;
  esac
  while IFS= read -r target; do
    to=$(folder_of "$target")
    [ "$to" = "$from" ] && continue
    if [[ "$to" == ui/* && "$from" != ui/* ]]; then
      echo "$file: #include \"$target\": nothing outside ui/ includes ui/"
      bad=1
      continue
    fi
    if [ "$from" = fuzz ]; then
      continue # the fuzz targets reach into the core's readers; only the wall holds for them
    elif [ "$from" = sim ]; then
      to=$target
    else
      echo "$folders sim" | tr ' ' '\n' | grep -qx "$to" || continue
    fi
    if ! allows "$from" "$to"; then
      echo "$file: #include \"$target\" is not allowed ($from -> $to is not in src/DEPENDENCIES)"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard \
           'src/*.cpp' 'src/*.h' 'sim/*.cpp' 'sim/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ "$bad" -eq 0 ] && echo "Includes follow src/DEPENDENCIES."
exit "$bad"
