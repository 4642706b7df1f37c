#!/bin/sh
# Time and peak memory of glimmerdoc-cli on hostile input: thousands of
# pictures of one name against as many different names, a ZIP whose entries
# share their data, one entry that inflates to gigabytes, and Flash movies with
# 65,536 picture objects or one huge tag.
#   bench/run-hostile.sh [BUILD_DIR] [NAMES] [BOMB_MB]
# Needs GNU time (/usr/bin/time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
names=${2:-20000}
bomb_mb=${3:-2048}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing GNU time (apt-get install time)" >&2; exit 2; }

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/hostile
out=$(mktemp -d /tmp/glimmerdoc-hostile-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
python3 "$here/make_hostile_corpus.py" "$corpus" "$names" "$bomb_mb"
python3 "$here/make_swf_corpus.py" "$corpus/swf" 1024 65536 >/dev/null

. "$here/measure.sh"

echo "== many names ($names entries)"
measure "same bare name in $names folders" "$cli" -q -f -o "$out/x" "$corpus/same-names.cbz"
measure "$names different names" "$cli" -q -f -o "$out/x" "$corpus/different-names.cbz"
echo "== bombs"
measure "20 aliases of one 100 MB entry (refused)" "$cli" -q -f -o "$out/x" "$corpus/alias-bomb.docx"
measure "one $bomb_mb MB entry, default limit" "$cli" -q -f -o "$out/x" "$corpus/single-bomb.docx"
measure "one $bomb_mb MB entry, --max-output 100M" "$cli" -q --max-output 100M -f -o "$out/x" "$corpus/single-bomb.docx"
echo "== Flash"
measure "65,536 picture objects" "$cli" -q -f -o "$out/x" "$corpus/swf/many.swf"
measure "one 1 GB JPEG tag in a 1 MB movie" "$cli" -q --max-output 0 -f -o "$out/x" "$corpus/swf/jpeg2-huge.swf"

# The hostile cases of the PDF route, the archives and the per-document
# budgets, each next to a sound document of its size.
for part in pdf archives core; do
  script="$here/run-hostile-$part.sh"
  [ -f "$script" ] || continue
  echo "== $part (bench/run-hostile-$part.sh)"
  sh "$script" "$build"
done
