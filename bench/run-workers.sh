#!/bin/sh
# Whether more workers make a run of many small packages faster: 1,000
# presentations of 60 slides (121 XML parts each, one small picture) with
# -j 1, -j 8 and -j 15, and a shell loop of unzip run 8 at a time as the peer.
# Prints hyperfine's table and the ratios -j 8 / -j 1 and -j 15 / -j 1 (a
# worker count that is slower than one worker shows a serial point).
#   bench/run-workers.sh [BUILD_DIR] [DOCUMENTS]
# Needs hyperfine, unzip and python3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
documents=${2:-1000}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
for tool in hyperfine unzip python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install hyperfine unzip)" >&2; exit 2; }
done
corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/workers-$documents
out=$(mktemp -d /tmp/glimmerdoc-bench-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
python3 "$here/make_provenance_corpus.py" --many "$corpus" "$documents"
hyperfine --warmup 1 --runs 7 --export-json "$out/w.json" \
  --prepare "rm -rf $out/x" \
  -n "glimmerdoc -j 1" "$cli -q -j 1 -f -o $out/x $corpus" \
  -n "glimmerdoc -j 8" "$cli -q -j 8 -f -o $out/x $corpus" \
  -n "glimmerdoc -j 15" "$cli -q -j 15 -f -o $out/x $corpus" \
  -n "unzip, 8 at a time" "mkdir -p $out/x && cd $corpus && ls | xargs -P 8 -I{} unzip -q -o -j {} 'ppt/media/*' -d $out/x/{}.d"
python3 - "$out/w.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
one = r["glimmerdoc -j 1"]
for j in (8, 15):
    print(f"-j {j} / -j 1: {r[f'glimmerdoc -j {j}'] / one:.2f}")
print(f"-j 8 / unzip 8 at a time: {r['glimmerdoc -j 8'] / r['unzip, 8 at a time']:.2f}")
PY
