#!/bin/sh
# Rebuilds listing.chm with chmcmd (Debian package fp-utils): 120 tiny text
# objects with long names, so that the directory needs three listing chunks.
# chmcmd records chunk 1 as the first listing chunk although chunk 0 is one
# too, which hides the objects of chunk 0 from a reader that trusts that
# number. Object NNN is folderK/<long name>-NNN.txt (K = NNN mod 4) and holds
# "object NNN" and a newline. Two more, Same.txt and same.txt, differ only in
# the case of their names and hold "upper" and "lower". The project is made in a temporary folder; the
# .chm is committed, so the tests never need chmcmd.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
project="$(mktemp -d)"
trap 'rm -rf "$project"' EXIT
cd "$project"
printf '[OPTIONS]\r\nCompiled file=listing.chm\r\nTitle=Listing\r\n\r\n[FILES]\r\n' > listing.hhp
printf 'upper\n' > Same.txt
printf 'lower\n' > same.txt
printf 'Same.txt\r\nsame.txt\r\n' >> listing.hhp
i=0
while [ $i -lt 120 ]; do
  n=$(printf '%03d' $i)
  name="folder$((i % 4))/a-tiny-object-with-a-long-name-that-fills-the-listing-$n.txt"
  mkdir -p "$(dirname "$name")"
  printf 'object %s\n' "$n" > "$name"
  printf '%s\r\n' "$name" >> listing.hhp
  i=$((i + 1))
done
chmcmd --no-html-scan listing.hhp > /dev/null
mv listing.chm "$here/listing.chm"
