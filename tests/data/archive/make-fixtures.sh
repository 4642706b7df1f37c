#!/bin/sh
# Remakes the comic books and packages of this folder from pictures/ with 7z
# (p7zip-full), GNU tar, and make-rar.py. The bytes differ from run to run
# where the tools write times of their own; the entries stay the same.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The book: two pages, the second in a nested folder, a thumbnail folder
# (left out) and a text file (not a picture).
mkdir -p pages/extra Thumbnails
cp "$here/pictures/001.jpg" pages/001.jpg
cp "$here/pictures/002.png" pages/extra/002.png
cp "$here/pictures/002.png" Thumbnails/thumb.png
printf 'Two pages.\n' > info.txt
touch -d 2026-01-01T00:00:00Z pages pages/extra Thumbnails pages/001.jpg pages/extra/002.png \
  Thumbnails/thumb.png info.txt

rm -f "$here"/*.cb7 "$here"/*.cbt "$here"/*.cbr "$here"/*.cbz
7z a -bd -mx=9 "$here/pages.cb7" pages Thumbnails info.txt >/dev/null
# Stored, one entry a block: a test spoils one page's bytes and its CRC tells.
7z a -bd -mx=0 -ms=off "$here/pages-stored.cb7" pages Thumbnails info.txt >/dev/null
tar --format=ustar --blocking-factor=1 --owner=0 --group=0 --numeric-owner --no-recursion \
  -cf "$here/pages.cbt" pages/ pages/001.jpg pages/extra/ pages/extra/002.png Thumbnails/ \
  Thumbnails/thumb.png info.txt
python3 "$here/make-rar.py" "$here/pictures" "$here"

# Encrypted entries with visible names: the first page in a plain folder,
# the rest added with a password (7z keeps them in a folder of their own).
7z a -bd -ms=off "$here/locked-entries.cb7" pages/001.jpg >/dev/null
7z a -bd -ms=off -pSECRET "$here/locked-entries.cb7" pages/extra/002.png info.txt >/dev/null
# The entry list encrypted too: nothing can be named.
7z a -bd -pSECRET -mhe=on "$here/locked-names.cb7" pages >/dev/null

# Cut short: the tar book in the middle of the second page; the 7z book
# before its entry list, which 7z keeps at the end.
head -c 2600 "$here/pages.cbt" > "$here/truncated.cbt"
head -c 200 "$here/pages.cb7" > "$here/truncated.cb7"

# Suffixes that lie: a ZIP named .cbr, a 7z named .cbz.
7z a -bd -tzip "$here/zip-inside.cbr" pages Thumbnails info.txt >/dev/null
cp "$here/pages.cb7" "$here/sevenzip-inside.cbz"

# Office Open XML packages put together by hand (no free program writes
# these kinds): a Visio drawing and an Excel binary workbook, each with one
# picture in its media folder.
mkdir -p vsdx/_rels vsdx/visio/media vsdx/visio/pages
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/visio/document.xml" ContentType="application/vnd.ms-visio.drawing.main+xml"/><Override PartName="/visio/pages/page1.xml" ContentType="application/vnd.ms-visio.page+xml"/></Types>' > 'vsdx/[Content_Types].xml'
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.microsoft.com/visio/2010/relationships/document" Target="visio/document.xml"/></Relationships>' > vsdx/_rels/.rels
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><VisioDocument xmlns="http://schemas.microsoft.com/office/visio/2012/main"/>' > vsdx/visio/document.xml
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><PageContents xmlns="http://schemas.microsoft.com/office/visio/2012/main"/>' > vsdx/visio/pages/page1.xml
cp "$here/pictures/002.png" vsdx/visio/media/image1.png
(cd vsdx && 7z a -bd -tzip "$here/sketch.vsdx" '[Content_Types].xml' _rels visio >/dev/null)

mkdir -p xlsb/_rels xlsb/xl/media
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/><Default Extension="jpg" ContentType="image/jpeg"/></Types>' > 'xlsb/[Content_Types].xml'
printf '%s' '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.bin"/></Relationships>' > xlsb/_rels/.rels
printf '\203\001\000' > xlsb/xl/workbook.bin  # a BrtBeginBook record and nothing else
cp "$here/pictures/001.jpg" xlsb/xl/media/image1.jpg
(cd xlsb && 7z a -bd -tzip "$here/book.xlsb" '[Content_Types].xml' _rels xl >/dev/null)

# Compressed tar books: pages.cbt through each filter that libarchive builds in.
gzip -9 -n -c "$here/pages.cbt" > "$here/pages-gzip.cbt"
bzip2 -9 -c "$here/pages.cbt" > "$here/pages-bzip2.cbt"
xz -9 -c "$here/pages.cbt" > "$here/pages-xz.cbt"
zstd -q -19 -c "$here/pages.cbt" > "$here/pages-zstd.cbt"
lz4 -q -9 -c "$here/pages.cbt" > "$here/pages-lz4.cbt"

# Pages known by their bytes, not their names: each format made by a real
# encoder (ImageMagick, cjxl) from 002.png, stored without a picture suffix
# or under one that is not a picture's; beside them a text file and an XML
# part holding an SVG, neither of which is a page.
mkdir -p sniffed
convert "$here/pictures/002.png" -define webp:lossless=true sniffed/p03.webp
convert "$here/pictures/002.png" sniffed/p04.avif
convert "$here/pictures/002.png" sniffed/p05.heic
cjxl -q 100 "$here/pictures/002.png" sniffed/p06.jxl >/dev/null 2>&1
convert "$here/pictures/002.png" sniffed/p07.jp2
convert "$here/pictures/002.png" sniffed/p08.j2k
convert "$here/pictures/002.png" sniffed/p09.gif
convert "$here/pictures/002.png" -compress none sniffed/p10.tif
convert "$here/pictures/002.png" BMP3:sniffed/p11.bmp
printf '<?xml version="1.0"?>\n<!-- drawn by hand -->\n<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>\n' > sniffed/p12.svg
cp "$here/pictures/001.jpg" sniffed/page01
cp "$here/pictures/002.png" sniffed/page02.bin
for f in p03.webp p04.avif p05.heic p06.jxl p07.jp2 p08.j2k p09.gif p10.tif p11.bmp p12.svg; do
  mv "sniffed/$f" "sniffed/${f%.*}"
done
mv sniffed/p12 sniffed/p12.dat
printf 'Read me.\n' > sniffed/readme
cp sniffed/p12.dat sniffed/drawing.xml
touch -d 2026-01-01T00:00:00Z sniffed/*
rm -f "$here/sniffed.cbz" "$here/sniffed.cbt"
(cd sniffed && zip -q -X -D "$here/sniffed.cbz" page01 page02.bin p03 p04 p05 p06 p07 p08 p09 p10 p11 p12.dat readme drawing.xml)
(cd sniffed && tar --format=ustar --owner=0 --group=0 --numeric-owner -cf "$here/sniffed.cbt" page01 page02.bin p03 p04 p05 p06 p07 p08 p09 p10 p11 p12.dat readme drawing.xml)

# A book cut short at 60 %: its directory is gone, its first pages are whole.
mkdir -p cut
for i in 1 2 3 4 5; do
  convert -size 24x24 "xc:rgb($((i * 40)),80,120)" -quality 90 "cut/00$i.jpg"
done
touch -d 2026-01-01T00:00:00Z cut/*
rm -f "$here/cut.cbz"
(cd cut && zip -q -X "$here/whole.cbz" 001.jpg 002.jpg 003.jpg 004.jpg 005.jpg)
size=$(stat -c %s "$here/whole.cbz")
head -c $((size * 60 / 100)) "$here/whole.cbz" > "$here/cut.cbz"
rm -f "$here/whole.cbz"
mkdir -p "$here/pictures/cut" && cp cut/00[1-5].jpg "$here/pictures/cut/"
