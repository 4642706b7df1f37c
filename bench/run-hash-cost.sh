#!/bin/sh
# What taking a SHA-256 of every picture costs: times two builds of
# glimmerdoc-cli on the same large document in one run (the one of
# run-bench.sh: 160 MB of pictures, 300 stored JPEGs and 76 deflated PNGs)
# and prints NEW/OLD. The goal is at most 1.05.
#   bench/run-hash-cost.sh OLD_BUILD NEW_BUILD [LARGE_MB] [RUNS]
# OLD_BUILD: a build without the digests (a worktree of an earlier commit,
# only glimmerdoc-cli built). Needs hyperfine and python3.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD [LARGE_MB] [RUNS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
old="$1/app/glimmerdoc-cli"
new="$2/app/glimmerdoc-cli"
large_mb=${3:-160}
runs=${4:-15}
for cli in "$old" "$new"; do
  [ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
done
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install hyperfine python3)" >&2; exit 2; }
done

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}
out=$(mktemp -d /tmp/glimmerdoc-hash-cost.XXXXXX)
trap 'rm -rf "$out"' EXIT
python3 "$here/make_corpus.py" "$corpus" "$large_mb" 0 >/dev/null
doc="$corpus/large.docx"
ls -l "$doc"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# Each run writes into an empty folder; the two builds take turns (old, new,
# old, new) in two hyperfine calls, so that a slow spell of a shared machine
# weighs on both alike.
for order in "old new" "new old"; do
  set --
  for which in $order; do
    if [ "$which" = old ]; then cli=$old; else cli=$new; fi
    set -- "$@" -n "$which" "$cli -q -f -o $out/$which $doc"
  done
  hyperfine -N --warmup 2 --runs "$runs" --prepare "rm -rf $out/old $out/new" \
    --export-json "$out/$(echo "$order" | tr ' ' -).json" "$@"
done

# The two builds wrote the same files.
"$old" -q -f -o "$out/old" "$doc"
"$new" -q -f -o "$out/new" "$doc"
diff -r "$out/old" "$out/new" >/dev/null && echo "same files, same bytes"

python3 - "$out/old-new.json" "$out/new-old.json" <<'PY'
import json, statistics, sys
times = {"old": [], "new": [], "old-cpu": [], "new-cpu": []}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        times[r["command"]] += r["times"]
        times[r["command"] + "-cpu"].append(r["user"] + r["system"])
old, new = statistics.median(times["old"]), statistics.median(times["new"])
ratio = new / old
print(f"median wall time: old {old:.3f} s, new {new:.3f} s, NEW/OLD {ratio:.3f} "
      f"({'within' if ratio <= 1.05 else 'over'} the goal of 1.05)")
cpu_old, cpu_new = statistics.mean(times["old-cpu"]), statistics.mean(times["new-cpu"])
print(f"mean user+system time: old {cpu_old:.3f} s, new {cpu_new:.3f} s, NEW/OLD {cpu_new / cpu_old:.3f}")
PY
