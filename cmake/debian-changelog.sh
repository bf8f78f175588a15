#!/bin/sh
# Writes the package's changelog.gz in Debian's format from the project's CHANGELOG.md: each
# "## <version> (<YYYY-MM-DD>)" heading opens an entry, its "- " items (continued on lines
# that start with blanks) are the entry's items.
# Usage: debian-changelog.sh CHANGELOG.md PACKAGE MAINTAINER OUT.gz
set -eu
awk -v package="$2" -v maintainer="$3" '
  function close_entry() {
    if (version == "") return
    cmd = "date -u -R -d " date
    cmd | getline stamp
    close(cmd)
    printf "\n -- %s  %s\n", maintainer, stamp
  }
  /^## / {
    close_entry()
    version = $2
    date = $3
    gsub(/[()]/, "", date)
    if (NR > 1 && printed) print ""
    printf "%s (%s) unstable; urgency=medium\n\n", package, version
    printed = 1
    next
  }
  version == "" { next }
  /^- / { sub(/^- /, ""); print "  * " $0; next }
  /^[ \t]+[^ \t]/ { sub(/^[ \t]+/, ""); print "    " $0; next }
  END { close_entry() }
' "$1" | gzip -9n >"$4"
