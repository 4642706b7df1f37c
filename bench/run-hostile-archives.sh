#!/bin/sh
# Time and peak memory of glimmerdoc-cli on hostile RAR, 7z and tar books,
# each next to a sound tar book of pictures of the same size, and how long a
# SIGINT takes to end a run that is reading a huge 7z entry through.
#   bench/run-hostile-archives.sh [BUILD_DIR] [BIG_MIB]
# BIG_MIB: the huge entry (default 4096, zeros in a solid Deflate block).
# Needs GNU time (/usr/bin/time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
big_mib=${2:-4096}
cli="$build/app/glimmerdoc-cli"
[ -x "$cli" ] || { echo "build first: $cli not found" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing GNU time (apt-get install time)" >&2; exit 2; }

corpus=${GLIMMERDOC_BENCH_CORPUS:-/tmp/glimmerdoc-bench}/hostile-archives
out=$(mktemp -d /tmp/glimmerdoc-hostile-archives-out.XXXXXX)
trap 'rm -rf "$out"' EXIT
python3 "$here/../tests/engine/routes/containers/make_hostile_archives.py" "$corpus" "$big_mib"

# A sound tar book of pictures (random bytes behind a PNG signature) as large as a file.
sound_like() {
  python3 - "$1" "$2" <<'PY'
import io, os, sys, tarfile
size, path = os.path.getsize(sys.argv[1]), sys.argv[2]
with tarfile.open(path, "w", format=tarfile.USTAR_FORMAT) as t:
    left, i = max(size - 3072, 512), 0
    while left > 0:
        n = min(left, 1 << 20)
        data = b"\x89PNG\r\n\x1a\n" + os.urandom(max(n - 520, 0))
        info = tarfile.TarInfo(f"{i:04d}.png")
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
        left -= n + 512
        i += 1
PY
}

. "$here/measure.sh"

for book in dictionary-4g.cb7 dictionary-4g-packed-header.cb7 lzma2-4g.cb7 solid-64m.cb7 big-entry.cb7 \
            big-entry-own-block.cb7 big-entry-zstd.cbt big-entry-xz.cbt broken-header.cbt stored-bad-crc.cbr stored-4g-claim.cbr \
            stored-bad-crc-rar5.cbr stored-4g-claim-rar5.cbr; do
  sound_like "$corpus/$book" "$out/sound.cbt"
  echo "== $book ($(stat -c %s "$corpus/$book") bytes)"
  measure "hostile" "$cli" -q -j 1 -f -o "$out/x" "$corpus/$book"
  sed -n '1p' "$out/err" | cut -c1-160
  measure "sound tar book of the same size" "$cli" -q -j 1 -f -o "$out/x" "$out/sound.cbt"
done

for book in big-entry.cb7 big-entry-xz.cbt; do
  echo "== SIGINT 1 s into reading the ${big_mib} MiB entry of $book through"
  rm -rf "$out/x"
  "$cli" -q -j 1 -f -o "$out/x" "$corpus/$book" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  start=$(date +%s.%N)
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
  end=$(date +%s.%N)
  printf 'exit %s, ended %.3f s after the signal\n' "$status" "$(echo "$end - $start" | bc)"
done
