#!/bin/sh
# packaging/check-desktop-mime-types.sh DESKTOP_FILE GLIMMERDOC_CLI
# The file's MimeType line names every media type of the table of document
# kinds (the third column of `GLIMMERDOC_CLI --list-kinds`), each once, and
# nothing else. Used on the KDE service menu of the build folder, of an
# install and of the Debian package, each against the program installed
# beside it. Prints what differs and exits 1 when the file and the table
# disagree.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 DESKTOP_FILE GLIMMERDOC_CLI" >&2; exit 2; }
entry=$1 cli=$2
[ -f "$entry" ] || { echo "no desktop file at $entry" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --list-kinds >"$work/kinds" || { echo "$cli --list-kinds failed" >&2; exit 1; }
cut -f3 "$work/kinds" | tr ';' '\n' | sed '/^$/d' | sort -u >"$work/expected"
[ -s "$work/expected" ] || { echo "$cli --list-kinds lists no media type" >&2; exit 1; }

lines=$(grep -c '^MimeType=' "$entry" || true)
[ "$lines" -eq 1 ] || { echo "$entry has $lines MimeType lines, not one" >&2; exit 1; }
sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' >"$work/listed"

failures=0
twice=$(sort "$work/listed" | uniq -d)
if [ -n "$twice" ]; then
  echo "$entry names more than once: $(echo "$twice" | tr '\n' ' ')" >&2
  failures=1
fi
sort -u "$work/listed" >"$work/listed-set"
missing=$(comm -23 "$work/expected" "$work/listed-set")
if [ -n "$missing" ]; then
  echo "$entry lacks media types of the table: $(echo "$missing" | tr '\n' ' ')" >&2
  failures=1
fi
extra=$(comm -13 "$work/expected" "$work/listed-set")
if [ -n "$extra" ]; then
  echo "$entry names media types the table lacks: $(echo "$extra" | tr '\n' ' ')" >&2
  failures=1
fi
exit "$failures"
