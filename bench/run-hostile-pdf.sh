#!/bin/sh
# Time and peak memory of glimmerdoc-cli on hostile PDFs of a few kilobytes,
# each next to a sound PDF of the same size: content that inflates to 1 GiB
# of operators, 2 GiB of "/Im1 Do", a 64 MiB form drawn on 20 pages, a 1x1
# picture whose data inflates to 16 GiB, an unknown security handler.
#   bench/run-hostile-pdf.sh [BUILD_DIR]
# Needs GNU time (/usr/bin/time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing GNU time (apt-get install time)" >&2; exit 2; }

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/hostile-pdf
out=$(mktemp -d /tmp/glimmerdoc-hostile-pdf-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
python3 "$here/make_hostile_pdf.py" "$corpus"

# One line per document: its name and size, the exit status, wall time,
# peak memory, the pictures written; under a hostile one, its first line on
# standard error.
measure() {
  rm -rf "$out/x"
  status=0
  /usr/bin/time -o "$out/time" -f "%e %M" "$cli" -q -j 1 -o "$out/x" "$1" >/dev/null 2>"$out/err" || status=$?
  set -- "$1" $(tail -n 1 "$out/time")
  files=$(find "$out/x" -type f 2>/dev/null | wc -l)
  printf '%-30s %7s bytes  exit %-3s %7s s %9s KB peak  %3s pictures\n' \
    "$(basename "$1")" "$(wc -c <"$1")" "$status" "$2" "$3" "$files"
}

for name in content-1g do-2g form-64m-20-pages image-16g unknown-handler; do
  measure "$corpus/$name.pdf"
  sed -n '1p' "$out/err" | sed 's/^/    /'
  measure "$corpus/$name-sound.pdf"
done
