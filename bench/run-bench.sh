#!/bin/sh
# Times glimmerdoc-cli against unzip (and bsdtar) on the same documents, in one
# run, and prints the ratios, the speed table (every row a ratio measured in
# this run) and the peak memory of each command.
#   bench/run-bench.sh [BUILD_DIR] [LARGE_MB] [BATCH_SIZE] [LEGACY_COPIES]
# Needs hyperfine, unzip, bsdtar (libarchive-tools) and GNU time; 7z
# (p7zip-full) for the .cb7 comic book row.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
large_mb=${2:-160}
batch=${3:-500}
legacy_copies=${4:-50}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
for tool in hyperfine unzip bsdtar /usr/bin/time python3 bc; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install hyperfine unzip libarchive-tools time)" >&2; exit 2; }
done

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}
out=$(mktemp -d /tmp/glimmerdoc-bench-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
echo "== $(nproc) cores; building the corpus in $corpus (kept for later runs)"
python3 "$here/make_corpus.py" "$corpus" "$large_mb" "$batch"
ls -l "$corpus/large.docx"

echo
echo "== one large document ($large_mb MB of pictures)"
hyperfine --warmup 1 --runs 5 --export-json "$out/large.json" \
  --prepare "rm -rf $out/x" \
  -n glimmerdoc "$cli -q -f -o $out/x $corpus/large.docx" \
  -n unzip "unzip -q -j -o $corpus/large.docx 'word/media/*' -d $out/x" \
  -n bsdtar "mkdir -p $out/x && bsdtar -xf $corpus/large.docx -C $out/x word/media"

echo
echo "== a batch of $batch small documents"
hyperfine --warmup 1 --runs 5 --export-json "$out/batch.json" \
  --prepare "rm -rf $out/y && mkdir -p $out/y" \
  -n "glimmerdoc -j 1" "$cli -q -j 1 -f -o $out/y $corpus/batch" \
  -n "glimmerdoc -j 2" "$cli -q -j 2 -f -o $out/y $corpus/batch" \
  -n "unzip loop" "for d in $corpus/batch/*.docx; do unzip -q -j -o \$d 'word/media/*' -d $out/y/\$(basename \$d .docx); done"

echo
echo "== the tool routes: a help file of 300 pictures, a movie of 300 picture objects,"
echo "   and $legacy_copies copies each of a Word and a PowerPoint 97-2003 document"
python3 "$here/make_tool_corpus.py" "$corpus/tools" "$here/.." "$legacy_copies"
hyperfine --warmup 1 --runs 5 --prepare "rm -rf $out/z" \
  -n "help file" "$cli -q -f -o $out/z $corpus/tools/help.chm" \
  -n "movie" "$cli -q -f -o $out/z $corpus/tools/movie.swf" \
  -n "legacy batch -j 2" "$cli -q -j 2 -f -o $out/z $corpus/tools/legacy"
if command -v soffice >/dev/null; then
  echo "-- for comparison, the usual way on Linux: soffice converting the same legacy documents once"
  rm -rf "$out/soffice"
  /usr/bin/time -f "  soffice --convert-to docx/pptx: %e s, peak %M KB" sh -c \
    "soffice --headless --convert-to docx --outdir $out/soffice $corpus/tools/legacy/*.doc >/dev/null 2>&1 &&
     soffice --headless --convert-to pptx --outdir $out/soffice $corpus/tools/legacy/*.ppt >/dev/null 2>&1"
fi

echo
echo "== ratios (mean time / mean time of unzip)"
python3 - "$out/large.json" "$out/batch.json" <<'PY'
import json, sys
for path, base in ((sys.argv[1], "unzip"), (sys.argv[2], "unzip loop")):
    results = {r["command"]: r["mean"] for r in json.load(open(path))["results"]}
    for name, mean in results.items():
        print(f"  {name:18s} {mean:8.3f} s   {mean / results[base]:5.2f} x {base}")
PY

echo
echo "== the speed table: each row a ratio of medians measured in this run"
# Medians of hyperfine runs (-N: no shell between), written as NAME SECONDS.
# The command's words are joined into the one string hyperfine takes (it
# splits it again; given as separate arguments, they were read as commands
# and options of hyperfine's own).
median() {  # median NAME PREPARE COMMAND...
  name=$1 prepare=$2; shift 2
  hyperfine -N --warmup 1 --runs "${GLIMMERDOC_BENCH_RUNS:-9}" --prepare "$prepare" \
    --export-json "$out/m.json" -n "$name" "$*" >/dev/null 2>&1
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print(sys.argv[2], r["median"])' \
    "$out/m.json" "$name" >>"$out/medians"
}
: >"$out/medians"
# Start-up alone, paid by every run (the route modules keep qpdf and libgsf
# out of it).
median startup "true" "$cli" --version
median startup-bsdtar "true" bsdtar --version
median large "rm -rf $out/t" "$cli -q -f -o $out/t $corpus/large.docx"
# -N runs the preparation without a shell too: a list of commands needs one.
median large-bsdtar "sh -c 'rm -rf $out/t && mkdir -p $out/t'" "bsdtar -xf $corpus/large.docx -C $out/t word/media"
mkdir -p "$out/r" "$out/rb"
"$cli" -q -f -o "$out/r" "$corpus/large.docx"; bsdtar -xf "$corpus/large.docx" -C "$out/rb" word/media
median rerun "true" "$cli" -q -f -o "$out/r" "$corpus/large.docx"
median rerun-bsdtar "true" bsdtar -xf "$corpus/large.docx" -C "$out/rb" word/media
median stored-j1 "rm -rf $out/t" "$cli" -q -j 1 -f -o "$out/t" "$corpus/batch"
median stored-j2 "rm -rf $out/t" "$cli" -q -j 2 -f -o "$out/t" "$corpus/batch"
median deflated-j1 "rm -rf $out/t" "$cli" -q -j 1 -f -o "$out/t" "$corpus/batch-deflated"
median deflated-j2 "rm -rf $out/t" "$cli" -q -j 2 -f -o "$out/t" "$corpus/batch-deflated"
# One legacy document against the same document as a package (made by doc2x).
legacy_doc="$corpus/tools/legacy/000-lo-pictures.doc"
"$build/app/b2x/doc2x" "$legacy_doc" -o "$out/as-package.docx"
median legacy-one "rm -rf $out/t" "$cli" -q -f -o "$out/t" "$legacy_doc"
median package-one "rm -rf $out/t" "$cli" -q -f -o "$out/t" "$out/as-package.docx"
median help "rm -rf $out/t" "$cli" -q -f -o "$out/t" "$corpus/tools/help.chm"
rm -rf "$out/legacy100"; mkdir -p "$out/legacy100"
i=0
while [ $i -lt 100 ]; do cp "$legacy_doc" "$out/legacy100/$i.doc"; i=$((i + 1)); done
median legacy100 "rm -rf $out/t" "$cli" -q -j 2 -f -o "$out/t" "$out/legacy100"
if command -v soffice >/dev/null; then
  # One run: LibreOffice takes seconds per batch.
  start=$(date +%s.%N)
  soffice --headless --convert-to docx --outdir "$out/soffice" "$out/legacy100"/*.doc >/dev/null 2>&1 || true
  echo "legacy100-soffice $(echo "$(date +%s.%N) - $start" | bc)" >>"$out/medians"
fi
python3 - "$out/medians" <<'PY'
import sys
m = dict(line.split() for line in open(sys.argv[1]))
m = {k: float(v) for k, v in m.items()}
def row(case, value, goal):
    print(f"  {case:64s} {value:>9s}   goal {goal}")
row("start-up: glimmerdoc-cli --version / bsdtar --version", f"{m['startup'] / m['startup-bsdtar']:.2f} x",
    f"none ({m['startup'] * 1000:.0f} ms against {m['startup-bsdtar'] * 1000:.0f} ms)")
row("large document into an empty folder / bsdtar", f"{m['large'] / m['large-bsdtar']:.2f} x", "<= 1.0 x")
row("the same again into the same folder / bsdtar doing the same", f"{m['rerun'] / m['rerun-bsdtar']:.2f} x", "<= 1.05 x")
row("500 small stored documents, -j 2 / -j 1", f"{m['stored-j2'] / m['stored-j1']:.2f} x", "<= 0.6 x")
row("120 documents of deflated pictures, -j 2 / -j 1", f"{m['deflated-j2'] / m['deflated-j1']:.2f} x", "<= 0.55 x")
row("one small legacy .doc / the same as .docx (whole command)", f"{m['legacy-one'] / m['package-one']:.1f} x", "<= 10 x")
if "legacy100-soffice" in m:
    row("100 legacy documents, soffice --convert-to docx / glimmerdoc -j 2",
        f"{m['legacy100-soffice'] / m['legacy100']:.1f} x", ">= 25 x")
row("compiled help of 300 pictures", f"{m['help']:.3f} s", "<= 0.1 s")
with open("/proc/loadavg") as f:
    print("  (load average while measuring: " + " ".join(f.read().split()[:3]) + ")")
PY

echo
echo "== the copy limit and comic books: ratios measured in this run ($(nproc) cores)"
# Both commands in one hyperfine run (-N, no shell), each into a fresh
# folder; the ratio of their medians, and the spread of the ratios of their
# runs paired in order (10th to 90th percentile), written as CASE RATIO LOW HIGH OURS PEER.
pair() {  # pair CASE PREPARE OURS PEER
  case_name=$1 prepare=$2 ours=$3 peer=$4
  hyperfine -N --warmup 2 --runs "${GLIMMERDOC_BENCH_RUNS:-15}" --prepare "$prepare" \
    --export-json "$out/pair.json" -n ours "$ours" -n peer "$peer" >/dev/null 2>&1
  python3 - "$out/pair.json" "$case_name" >>"$out/pairs" <<'PY'
import json, statistics, sys
ours, peer = (r for r in json.load(open(sys.argv[1]))["results"])
ratios = sorted(a / b for a, b in zip(ours["times"], peer["times"]))
pick = lambda q: ratios[min(len(ratios) - 1, int(q * len(ratios)))]
print(sys.argv[2].replace(" ", "_"), ours["median"] / peer["median"], pick(0.1), pick(0.9),
      ours["median"], peer["median"])
PY
}
: >"$out/pairs"
# The same pictures as plain files, for cp to copy as they are.
rm -rf "$out/pictures"; mkdir -p "$out/pictures"
bsdtar -xf "$corpus/large.docx" -C "$out/pictures" word/media
pair "large document into an empty folder / cp -r of its pictures" "rm -rf $out/t" \
  "$cli -q -f -o $out/t $corpus/large.docx" "cp -r $out/pictures/word/media $out/t"
for book in cb7 cbt cbr; do
  [ -f "$corpus/comics/comic.$book" ] || continue
  pair "comic book .$book / bsdtar -xf" "sh -c 'rm -rf $out/t && mkdir -p $out/t'" \
    "$cli -q -f -o $out/t $corpus/comics/comic.$book" "bsdtar -xf $corpus/comics/comic.$book -C $out/t"
done
python3 - "$out/pairs" <<'PY'
import sys
goals = {"cp": "<= 1.2 x", "cb7": "<= 1.0 x", "cbt": "<= 1.0 x", "cbr": "<= 1.0 x"}
for line in open(sys.argv[1]):
    name, ratio, low, high, ours, peer = line.split()
    case = name.replace("_", " ")
    goal = next(g for key, g in goals.items() if key in case)
    print(f"  {case:64s} {float(ratio):5.2f} x ({float(low):.2f}-{float(high):.2f}; "
          f"{float(ours) * 1000:.0f} ms against {float(peer) * 1000:.0f} ms)   goal {goal}")
with open("/proc/loadavg") as f:
    print("  (load average while measuring: " + " ".join(f.read().split()[:3]) + ")")
PY

echo
echo "== legacy documents against the same saved as packages (bench/run-legacy.sh)"
"$here/run-legacy.sh" "$build"

echo
echo "== PDF against mutool extract (bench/run-pdf.sh, without its large-PDF part)"
"$here/run-pdf.sh" "$build" 0

echo
echo "== more workers on many small packages (bench/run-workers.sh)"
"$here/run-workers.sh" "$build"

echo
echo "== peak memory (maximum resident set size)"
peak() {
  rm -rf "$out/m"
  /usr/bin/time -f "%M" -o "$out/rss" "$@" >/dev/null 2>&1 || true
  printf "  %-40s %8s KB\n" "$label" "$(cat "$out/rss")"
}
label="glimmerdoc, large document"; peak "$cli" -q -f -o "$out/m" "$corpus/large.docx"
label="glimmerdoc -j 2, batch"; peak "$cli" -q -j 2 -f -o "$out/m" "$corpus/batch"
label="unzip, large document"; peak unzip -q -j -o "$corpus/large.docx" 'word/media/*' -d "$out/m"
python3 "$here/make_corpus.py" "$corpus/small-one" 5 0 >/dev/null
label="glimmerdoc, help file of 300 pictures"; peak "$cli" -q -f -o "$out/m" "$corpus/tools/help.chm"
label="glimmerdoc, 5 MB document"; peak "$cli" -q -f -o "$out/m" "$corpus/small-one/large.docx"
label="ppt2x, 60,000 pictures"; peak "$build/app/b2x/ppt2x" "$corpus/tools/many-pictures.ppt" -o "$out/many.pptx"

echo
echo "== hostile input (bench/run-hostile.sh)"
"$here/run-hostile.sh" "$build"
