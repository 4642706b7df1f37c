#!/bin/sh
# Times glimmerdoc-cli against mutool extract (mupdf-tools) and pdfimages -all
# (poppler-utils) on a PDF of 300 JPEGs and on one of 300 Flate RGB pictures
# (written as PNG by all three), and prints each as a ratio of medians
# measured in this run; checks that the JPEGs are byte for byte mutool's and
# the PNGs pixel for pixel. Then, unless SIZE_MB is 0, a PDF of about SIZE_MB
# megabytes of large JPEGs against pdfimages -all, with the peak memory of
# each and the byte identity of the JPEGs.
#   bench/run-pdf.sh [BUILD_DIR] [SIZE_MB] [RUNS]
# Needs hyperfine, mutool, pdfimages, img2pdf, python3-pil and GNU time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
size_mb=${2:-1024}
runs=${3:-9}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
case "$cli" in /*) ;; *) cli="$(pwd)/$cli" ;; esac
for tool in hyperfine mutool pdfimages img2pdf /usr/bin/time; do
  command -v "$tool" >/dev/null ||
    { echo "missing $tool (apt-get install hyperfine mupdf-tools poppler-utils img2pdf time)" >&2; exit 2; }
done

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}
out=$(mktemp -d /tmp/glimmerdoc-bench-pdf.XXXXXX)
trap 'rm -rf "$out"' EXIT
echo "== building the PDFs in $corpus (kept for later runs)"
/usr/bin/python3 "$here/make_pdf_corpus.py" "$corpus" "$size_mb"
ls -l "$corpus/jpeg300.pdf" "$corpus/flate300.pdf"

# row NAME PDF: the three tools on one PDF, each in an empty folder of its
# own (mutool extract writes into the current folder), the same shell around
# each; medians to $out/NAME.json.
row() {
  name=$1 pdf=$2
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$out/$name.json" \
    --prepare "sh -c 'rm -rf $out/g $out/m $out/p && mkdir -p $out/g $out/m $out/p'" \
    -n glimmerdoc "sh -c 'cd $out/g && $cli -q -f -o . $pdf'" \
    -n "mutool extract" "sh -c 'cd $out/m && mutool extract $pdf >/dev/null 2>&1'" \
    -n "pdfimages -all" "sh -c 'cd $out/p && pdfimages -all $pdf img'"
  # What the checks below read: each preparation emptied all three folders.
  rm -rf "$out/g" "$out/m"; mkdir -p "$out/g" "$out/m"
  (cd "$out/g" && "$cli" -q -f -o . "$pdf")
  (cd "$out/m" && mutool extract "$pdf" >/dev/null 2>&1)
}

echo
echo "== 300 JPEGs"
row jpeg "$corpus/jpeg300.pdf"
# mutool names a picture by its object, not by its page: the two sets of
# files are compared by their digests.
find "$out/g" -name 'page*-1.jpg' -exec sha256sum {} + | cut -d ' ' -f 1 | sort >"$out/a"
find "$out/m" -name 'image-*.jpg' -exec sha256sum {} + | cut -d ' ' -f 1 | sort >"$out/b"
[ "$(wc -l <"$out/a")" -eq 300 ] && [ "$(wc -l <"$out/b")" -eq 300 ] ||
  { echo "not 300 JPEGs each: $(wc -l <"$out/a") and $(wc -l <"$out/b")" >&2; exit 1; }
cmp -s "$out/a" "$out/b" || { echo "the JPEGs are not mutool's" >&2; exit 1; }
echo "all 300 JPEGs byte for byte mutool's"

echo
echo "== 300 Flate RGB pictures (PNG out)"
row flate "$corpus/flate300.pdf"
/usr/bin/python3 - "$out/g" "$out/m" <<'PY'
import glob, hashlib, os, sys
from PIL import Image
ours = sorted(glob.glob(os.path.join(sys.argv[1], "**", "page*-1.png"), recursive=True))
theirs = sorted(glob.glob(os.path.join(sys.argv[2], "image-*.png")))
if len(ours) != 300 or len(theirs) != 300:
    sys.exit(f"not 300 PNGs each: {len(ours)} and {len(theirs)}")
# As for the JPEGs: the two sets compared by the digests of their pixels.
pixels = lambda files: sorted(hashlib.sha256(Image.open(f).convert("RGB").tobytes()).hexdigest() for f in files)
if pixels(ours) != pixels(theirs):
    sys.exit("the pictures' pixels are not mutool's")
size = lambda files: sum(os.path.getsize(f) for f in files)
print(f"all 300 PNGs pixel for pixel mutool's; {size(ours) / 1e6:.1f} MB against mutool's {size(theirs) / 1e6:.1f} MB")
PY

echo
echo "== the PDF rows: ratios of medians measured in this run ($(nproc) cores)"
python3 - "$out/jpeg.json" "$out/flate.json" <<'PY'
import json, statistics, sys
def load(path):
    return {r["command"]: sorted(r["times"]) for r in json.load(open(path))["results"]}
def quartiles(times):
    q = statistics.quantiles(times, n=4) if len(times) > 1 else [times[0]] * 3
    return q[0], statistics.median(times), q[2]
for path, case in ((sys.argv[1], "PDF of 300 JPEGs"), (sys.argv[2], "PDF of 300 Flate RGB images (PNG out)")):
    times = load(path)
    g = quartiles(times["glimmerdoc"])
    for peer in ("mutool extract", "pdfimages -all"):
        p = quartiles(times[peer])
        # The spread: the ratio of the quartiles, the slow ones of ours to the fast of theirs and back.
        print(f"  {case + ' / ' + peer:56s} {g[1] / p[1]:5.2f} x  (quartiles {g[0] / p[2]:.2f}-{g[2] / p[0]:.2f};"
              f" {g[1] * 1000:.0f} ms against {p[1] * 1000:.0f} ms)")
print("  goal: <= 1.0 x mutool extract on both")
with open("/proc/loadavg") as f:
    print("  (load average while measuring: " + " ".join(f.read().split()[:3]) + ")")
PY

[ "$size_mb" -gt 0 ] || exit 0
echo
echo "== a large PDF: $corpus/large.pdf ($size_mb MB)"
ls -l "$corpus/large.pdf"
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
