#!/bin/sh
# Peak memory and time of one run over many small documents, against a run
# over a tenth of them: a run that keeps nothing per document finished has
# the same peak for both, and takes ten times as long.
#   bench/run-scale.sh [BUILD_DIR] [COUNT] [FIRST]
# Builds COUNT (200,000) documents with make_scale_corpus.py in
# $GLIMMERDOC_BENCH_CORPUS/scale (kept between runs), then runs
#   glimmerdoc-cli -j JOBS --files-from LIST -o OUT --json-lines|--json > /dev/null
# over the first FIRST (20,000) and over all, each into an empty OUT, with GNU
# time. JOBS is $GLIMMERDOC_SCALE_JOBS (default 4).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-200000}
first=${3:-20000}
jobs=${GLIMMERDOC_SCALE_JOBS:-4}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
for tool in /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install time python3)" >&2; exit 2; }
done

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/scale
out=$(mktemp -d /tmp/glimmerdoc-scale-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
echo "== building $count documents in $corpus (kept for later runs)"
python3 "$here/make_scale_corpus.py" "$corpus" "$count" "$first"
df -h "$corpus" "$out" | sed 's/^/  /'
"$cli" --version

# run MODE SIZE: one run into an empty folder; appends "MODE SIZE SECONDS KB
# EXIT" to the results. The run's exit status is kept, not fatal: a run that
# fails is shown in the table as failed.
run() {
  mode=$1 size=$2
  rm -rf "$out/pictures"
  status=0
  /usr/bin/time -o "$out/time" -f '%e %M' \
    "$cli" -j "$jobs" --files-from "$corpus/list-$size.txt" -o "$out/pictures" "--$mode" \
    >/dev/null 2>"$out/stderr" || status=$?
  written=$(find "$out/pictures" -type f 2>/dev/null | wc -l)
  echo "$mode $size $(tail -1 "$out/time") $status $written" >>"$out/results"
  echo "  --$mode, $size documents: $(tail -1 "$out/time" | awk '{printf "%s s, peak %.1f MB", $1, $2 / 1024}')," \
    "exit $status, $written files"
  [ "$status" -eq 0 ] || sed 's/^/    /' "$out/stderr" | tail -5
  rm -rf "$out/pictures"
}

echo
echo "== runs (-j $jobs)"
for mode in json-lines json; do
  run "$mode" "$first"
  run "$mode" "$count"
done

echo
echo "== $count/$first ratios (goals at 200,000/20,000: peak memory <= 1.2, time <= 11)"
python3 - "$out/results" "$count" "$first" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    mode, size, seconds, kb, status, written = line.split()
    rows[(mode, int(size))] = (float(seconds), int(kb), int(status), int(written))
count, first = int(sys.argv[2]), int(sys.argv[3])
print(f"| mode | time {first} / {count} | ratio | peak RSS {first} / {count} | ratio | bytes per document |")
print("|---|---|---|---|---|---|")
for mode in ("json-lines", "json"):
    (t1, m1, s1, w1), (t2, m2, s2, w2) = rows[(mode, first)], rows[(mode, count)]
    if not (s1 == s2 == 0 and w1 == first and w2 == count):
        print(f"| --{mode} | failed: exit {s1} / {s2}, {w1} / {w2} files written | | | | |")
        continue
    per_document = (m2 - m1) * 1024 / (count - first)
    print(f"| --{mode} | {t1:.1f} s / {t2:.1f} s | {t2 / t1:.2f} | {m1 / 1024:.1f} MB / {m2 / 1024:.1f} MB "
          f"| {m2 / m1:.2f} | {per_document:.0f} |")
PY
