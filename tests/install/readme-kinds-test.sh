#!/bin/sh
# readme-kinds-test.sh README GLIMMERDOC_CLI
# The table of the README's section "## What it reads" is the table of document
# kinds: row for row, in the same order, each row's kind, suffixes and what is
# taken as `glimmerdoc-cli --list-kinds` prints them (backticks in the README
# are formatting and do not count). A kind added to the engine fails this test
# until its README row is written.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 README GLIMMERDOC_CLI" >&2; exit 2; }
readme=$1 cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --list-kinds >"$work/kinds" || { echo "FAIL: $cli --list-kinds failed" >&2; exit 1; }
cut -f1,2,4 "$work/kinds" >"$work/expected"

# The rows after the table's rule line (|---|...), as "kind<TAB>suffixes<TAB>what";
# a row without three cells is printed as it is, so that the diff shows it.
awk '
  /^## / { inside = ($0 == "## What it reads"); next }
  !inside { next }
  /^\|[- |:]+\|$/ { body = 1; next }
  body && /^\|/ {
    row = $0
    gsub(/`/, "", row)
    n = split(row, cells, "|")
    if (n != 5) { print "malformed row: " $0; next }
    for (i = 2; i <= 4; i++) { sub(/^ +/, "", cells[i]); sub(/ +$/, "", cells[i]) }
    print cells[2] "\t" cells[3] "\t" cells[4]
    next
  }
  body && !/^\|/ { body = 0 }
' "$readme" >"$work/readme"

if [ ! -s "$work/readme" ]; then
  echo "FAIL: no table found in the section \"## What it reads\" of $readme" >&2
  exit 1
fi
if ! diff -u --label "glimmerdoc-cli --list-kinds" --label "$readme" "$work/expected" "$work/readme" >"$work/diff"; then
  echo "FAIL: the README's table of what it reads differs from the table of kinds (columns: kind, suffixes, what is taken):" >&2
  cat "$work/diff" >&2
  exit 1
fi
echo "README table: $(wc -l <"$work/expected") kinds, as --list-kinds lists them"
