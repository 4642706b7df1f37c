#!/bin/sh
# Times glimmerdoc-cli against pdfimages -all (poppler-utils) on one large
# PDF of many large JPEGs, prints the peak memory of each, and checks that
# every JPEG both write is the same, byte for byte.
#   bench/run-pdf.sh [BUILD_DIR] [SIZE_MB]
# Needs hyperfine, pdfimages, img2pdf and GNU time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
size_mb=${2:-1024}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
for tool in hyperfine pdfimages img2pdf /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install hyperfine poppler-utils img2pdf time)" >&2; exit 2; }
done

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}
out=$(mktemp -d /tmp/glimmerdoc-bench-pdf.XXXXXX)
trap 'rm -rf "$out"' EXIT
echo "== building $corpus/large.pdf ($size_mb MB; kept for later runs)"
/usr/bin/python3 "$here/make_pdf_corpus.py" "$corpus" "$size_mb"
ls -l "$corpus/large.pdf"

echo
echo "== time"
hyperfine --warmup 1 --runs 3 \
  --prepare "rm -rf $out/g $out/p; mkdir -p $out/p" \
  -n glimmerdoc "$cli -q -f -o $out/g $corpus/large.pdf" \
  -n "pdfimages -all" "pdfimages -all $corpus/large.pdf $out/p/img"

echo
echo "== peak memory (KB)"
rm -rf "$out/g" "$out/p"; mkdir -p "$out/p"
/usr/bin/time -f "glimmerdoc      %M KB, %e s" "$cli" -q -f -o "$out/g" "$corpus/large.pdf"
/usr/bin/time -f "pdfimages -all  %M KB, %e s" pdfimages -all "$corpus/large.pdf" "$out/p/img"

echo
echo "== byte identity of the JPEGs"
# One picture per page: pdfimages numbers them in page order as we do.
ours=$(find "$out/g/large" -name 'page*-1.jpg' | sort)
theirs=$(find "$out/p" -name 'img-*.jpg' | sort)
n_ours=$(echo "$ours" | wc -l); n_theirs=$(echo "$theirs" | wc -l)
[ "$n_ours" -eq "$n_theirs" ] || { echo "different counts: $n_ours against $n_theirs" >&2; exit 1; }
echo "$ours" > "$out/a"; echo "$theirs" > "$out/b"
paste -d ' ' "$out/a" "$out/b" | while read -r a b; do
  cmp -s "$a" "$b" || { echo "differ: $a $b" >&2; exit 1; }
done
echo "all $n_ours JPEGs byte-identical"
