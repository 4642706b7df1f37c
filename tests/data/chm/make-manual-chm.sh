#!/bin/sh
# Rebuilds manual.chm from the help project in manual/ with chmcmd (Debian
# package fp-utils). The pictures were drawn once with ImageMagick's convert
# (see below) and are committed; the .chm is committed too, so the tests
# never need chmcmd.
set -eu
cd "$(dirname "$0")/manual"
if [ "${1:-}" = "--pictures" ]; then
  mkdir -p images/icons chapter
  convert -size 12x8 xc:'#c03030' images/logo.gif
  convert -size 9x9 xc:'#3060c0' images/icons/logo.gif
  convert -size 10x10 xc:'#30a030' -strip images/icons/x.png
  convert -size 6x4 xc:'#e0c020' -strip photo.jpg
  convert -size 5x5 xc:'#808080' -compress none scan.tif
fi
chmcmd --no-html-scan manual.hhp
mv manual.chm ../manual.chm
