#!/bin/sh
# What a legacy document costs beyond the same document saved as a package:
# 100 Word 97-2003 documents and 100 PowerPoint 97-2003 presentations (the
# test documents of tests/data/doc and tests/data/ppt in turn) with -j 1,
# against their docx/pptx twins with -j 1, in one hyperfine run. Prints the
# ratio of the medians (goal <= 2) and the spread of the per-run ratios.
#   bench/run-legacy.sh [BUILD_DIR] [COPIES] [OTHER_BUILD_DIR]
# OTHER_BUILD_DIR (e.g. a copy of an older build) is timed in the same run on
# the legacy documents, for a before/after figure.
#
# The twins are the packages our own converters write of those documents
# (doc2x, ppt2x), which hold the same pictures under the same names, packed
# again the way an office program saves (make_tool_corpus.py --legacy-row);
# they are made once and kept, so they stay the same whichever build is
# measured.
# Needs hyperfine and python3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
copies=${2:-100}
other=${3:-}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install hyperfine python3)" >&2; exit 2; }
done
runs=${GLIMMERDOC_BENCH_RUNS:-15}
corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/legacy-row-$copies
out=$(mktemp -d /tmp/glimmerdoc-bench-out.XXXXXX)
trap 'rm -rf "$out"' EXIT

python3 "$here/make_tool_corpus.py" --legacy-row "$corpus" "$here/.." "$build/app/b2x" "$copies"

set -- -n "legacy -j 1" "$cli -q -j 1 -f -o $out/x $corpus/legacy" \
       -n "twins -j 1" "$cli -q -j 1 -f -o $out/x $corpus/twins"
if [ -n "$other" ]; then
  set -- "$@" -n "other build: legacy -j 1" "$other/app/glimmerdoc-cli -q -j 1 -f -o $out/x $corpus/legacy"
fi
hyperfine -N --warmup 2 --runs "$runs" --prepare "rm -rf $out/x" --export-json "$out/l.json" "$@"

python3 - "$out/l.json" "$copies" <<'PY'
import json, os, statistics, sys
copies = sys.argv[2]
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
legacy, twins = results["legacy -j 1"], results["twins -j 1"]
# hyperfine runs each command's runs in a row: run i of one against run i
# of the other is as near in time as two runs get.
ratios = sorted(a / b for a, b in zip(legacy["times"], twins["times"]))
print(f"legacy -j 1: median {legacy['median']:.3f} s, twins -j 1: median {twins['median']:.3f} s")
print(f"{copies} .doc + {copies} .ppt vs the same saved as docx/pptx, -j 1: "
      f"{legacy['median'] / twins['median']:.2f} x (goal <= 2 x); per-run ratios "
      f"{ratios[0]:.2f}-{ratios[-1]:.2f}, median {statistics.median(ratios):.2f}")
other = results.get("other build: legacy -j 1")
if other:
    print(f"other build on the legacy documents: median {other['median']:.3f} s "
          f"({other['median'] / twins['median']:.2f} x the twins; this build / other "
          f"{legacy['median'] / other['median']:.2f})")
print(f"({os.cpu_count()} cores; load average " + " ".join(open("/proc/loadavg").read().split()[:3]) + ")")
PY
