#!/bin/sh
# Time and peak memory of glimmerdoc-cli on documents that test a document's
# budgets, each next to a sound document of about its size: a comic of empty
# entries (the files budget), one of damaged entries (a note each: the notes'
# cap), a document holding copies of a document at every level (the embedded
# documents budget). Then how long a SIGINT takes to end the slow ones.
#   bench/run-hostile-core.sh [BUILD_DIR] [EMPTIES] [NOTES] [COPIES]
# Needs GNU time (/usr/bin/time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
empties=${2:-300000}
notes=${3:-100000}
copies=${4:-20}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing GNU time (apt-get install time)" >&2; exit 2; }

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/hostile-core
out=$(mktemp -d /tmp/glimmerdoc-hostile-core-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
python3 "$here/make_hostile_core_corpus.py" "$corpus" "$empties" "$notes" "$copies"

. "$here/measure.sh"

# How long the run takes to end after a SIGINT sent a second into it.
stop_after_a_second() {
  label=$1
  shift
  rm -rf "$out/x"
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  sent=$(date +%s.%N)
  kill -INT "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  ended=$(date +%s.%N)
  printf '%-48s exit %-3s ended %.2f s after the SIGINT\n' "$label" "$status" "$(echo "$ended - $sent" | bc)"
}

size() { du -h "$1" | cut -f1; }
echo "== files ($empties empty entries, $(size "$corpus/empty-entries.cbz"))"
measure "empty entries, default budget" "$cli" -q -f -o "$out/x" "$corpus/empty-entries.cbz"
measure "empty entries, --max-files 1000" "$cli" -q --max-files 1000 -f -o "$out/x" "$corpus/empty-entries.cbz"
measure "sound comic of the same size" "$cli" -q -f -o "$out/x" "$corpus/sound-empty-entries.cbz"
echo "== notes ($notes damaged entries, $(size "$corpus/damaged-entries.cbz"))"
measure "damaged entries" "$cli" -q -f -o "$out/x" "$corpus/damaged-entries.cbz"
measure "sound comic of the same size" "$cli" -q -f -o "$out/x" "$corpus/sound-damaged-entries.cbz"
echo "== embedded ($copies copies per level, $(size "$corpus/embedded-tree.docx"))"
measure "tree of copies, default budget" "$cli" -q -f -o "$out/x" "$corpus/embedded-tree.docx"
measure "tree of copies, --max-embedded 10000" "$cli" -q --max-embedded 10000 -f -o "$out/x" "$corpus/embedded-tree.docx"
measure "sound comic of the same size" "$cli" -q -f -o "$out/x" "$corpus/sound-embedded-tree.cbz"
echo "== stop"
stop_after_a_second "empty entries, no files budget" "$cli" -q --max-files 0 -f -o "$out/x" "$corpus/empty-entries.cbz"
stop_after_a_second "tree of copies, no embedded budget" "$cli" -q --max-embedded 0 -f -o "$out/x" "$corpus/embedded-tree.docx"
