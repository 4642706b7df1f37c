#!/bin/sh
# Remakes the comic books of this folder from ../archive/pictures/ with GNU
# tar, 7z (p7zip-full) and zip. The bytes differ from run to run where the
# tools write times of their own; the entries stay the same.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
pictures="$here/../archive/pictures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Two chapters whose pages have the same names.
mkdir -p ch1 ch2
cp "$pictures/001.jpg" ch1/001.jpg
cp "$pictures/002.png" ch2/001.png
cp "$pictures/001.jpg" ch2/002.jpg
touch -d 2026-01-01T00:00:00Z ch1 ch2 ch1/001.jpg ch2/001.png ch2/002.jpg
rm -f "$here"/*.cb7 "$here"/*.cbt
7z a -bd -mx=9 "$here/chapters.cb7" ch1 ch2 >/dev/null

# Names that would leave the destination, kept as they stand (-P): a parent
# folder, an absolute path, a climb out of a folder; and a folder named like
# a page beside that page. tar says it removes the leading parts; -P keeps
# them in the archive all the same.
tar --format=gnu --owner=0 --group=0 --numeric-owner -P -cf "$here/hostile.cbt" \
  --transform='s|^ch1/001.jpg$|../up.jpg|' ch1/001.jpg
tar --format=gnu --owner=0 --group=0 --numeric-owner -P -rf "$here/hostile.cbt" \
  --transform='s|^ch2/001.png$|/abs/x.png|' ch2/001.png
tar --format=gnu --owner=0 --group=0 --numeric-owner -P -rf "$here/hostile.cbt" \
  --transform='s|^ch2/002.jpg$|a/../../b.jpg|' ch2/002.jpg
tar --format=gnu --owner=0 --group=0 --numeric-owner -P -rf "$here/hostile.cbt" \
  --transform='s|^ch1/001.jpg$|page.jpg|' ch1/001.jpg
tar --format=gnu --owner=0 --group=0 --numeric-owner -P -rf "$here/hostile.cbt" \
  --transform='s|^ch2/001.png$|page.jpg/inner.png|' ch2/001.png
