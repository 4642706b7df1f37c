#!/bin/sh
# Times a batch run through the real wizard window against the command line
# on the same documents.
#   bench/run-wizard-batch.sh [BUILD_DIR] [COUNT] [RUNS]
# Makes COUNT documents (default 30) from the samples and test documents of
# every route, then, RUNS times each (default 3), on a fresh copy:
#   - glimmerdoc-cli -q -j 1 DOCUMENTS and glimmerdoc-cli -q DOCUMENTS (all
#     cores), each document's pictures beside it;
#   - glimmerdoc DOCUMENTS under Xvfb with a window manager, driven by keys
#     as a user would drive it: the documents fill the batch list, Enter
#     opens the ready page, Enter starts; the time runs from that Enter
#     until the last picture is on disk. A last Enter on the finished page
#     closes the window, which shows that the run ended there (on the
#     extracting page Enter presses nothing and the window stays). Enter is
#     pressed from the last picture on, so the time until the window has
#     closed is the time until the finished page was up.
# The wizard must write exactly the files the command line writes.
# Needs xvfb-run (xvfb), xdotool and a window manager (openbox by default,
# GLIMMERDOC_WM names another).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")
build=$(cd "${1:-$source/build}" && pwd)
count=${2:-30}
runs=${3:-3}
cli=$build/app/glimmerdoc-cli
wizard=$build/app/glimmerdoc
wm=${GLIMMERDOC_WM:-openbox}
[ -x "$cli" ] && [ -x "$wizard" ] || { echo "build the wizard first: $wizard not found" >&2; exit 2; }
for tool in xvfb-run xdotool "$wm"; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb xdotool openbox)" >&2; exit 2; }
done
if [ -f "$build/app/settings.ini" ]; then
  echo "$build/app/settings.ini makes the wizard portable; move it away for the benchmark" >&2
  exit 2
fi

work=$(mktemp -d /tmp/glimmerdoc-wizard-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The documents: every route, round and round until COUNT.
set -- samples/field-report.docx samples/travel-notes.odt samples/story.epub samples/harbour-comic.cbz \
  tests/data/doc/testPictures.doc tests/data/ppt/pictures.ppt tests/data/fb2/two-pictures.fb2 \
  tests/data/chm/manual.chm tests/data/swf/DefineBitsLossless.swf
mkdir "$work/documents"
i=0
while [ "$i" -lt "$count" ]; do
  for fixture in "$@"; do
    [ "$i" -lt "$count" ] || break
    i=$((i + 1))
    cp "$source/$fixture" "$work/documents/$(printf '%02d' "$i")-${fixture##*/}"
  done
done
ls "$work/documents" >"$work/documents.list"

now() { date +%s.%N; }
# fresh NAME: a new copy of the documents in $work/NAME, printed.
fresh() {
  rm -rf "${work:?}/$1"
  cp -r "$work/documents" "$work/$1"
  echo "$work/$1"
}
# written FOLDER: the files in FOLDER that are not the documents, sorted.
written() { (cd "$1" && ls -A | sort | comm -23 - "$work/documents.list"); }
pictures() { written "$1" | wc -l; }

echo "== $count documents ($(du -sh "$work/documents" | cut -f1)); the command line, $runs runs each"
for jobs in 1 0; do
  label=$([ "$jobs" = 1 ] && echo "-j 1" || echo "all cores")
  for run in $(seq "$runs"); do
    folder=$(fresh cli)
    option=$([ "$jobs" = 1 ] && echo "-j 1" || echo "")
    start=$(now)
    # shellcheck disable=SC2086  # $option is one word or none
    (cd "$folder" && "$cli" -q $option ./*) || true
    end=$(now)
    echo "glimmerdoc-cli $label, run $run: $(echo "$end - $start" | bc) s, $(pictures "$folder") pictures"
  done
done
written "$work/cli" >"$work/cli.written"
expected=$(wc -l <"$work/cli.written")

# One wizard run on the X server of xvfb-run; prints its figures.
cat >"$work/one-run.sh" <<'RUN'
#!/bin/sh
set -eu
wizard=$1 folder=$2 expected=$3 wm=$4
"$wm" >/dev/null 2>&1 &
wm_pid=$!
sleep 1
now() { date +%s.%N; }
launched=$(now)
(cd "$folder" && exec "$wizard" ./*) >"$folder.log" 2>&1 &
wizard_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Glimmerdoc')
shown=$(now)
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# The list fills in the background and Next waits for it: let it settle
# (this part is not timed), then Enter to the ready page, Enter to start.
sleep 1
xdotool key Return
sleep 0.5
started=$(now)
xdotool key Return
# Pictures are written under a hidden temporary name first: not counted.
count() { find "$folder" -maxdepth 1 -type f ! -name '.*' | wc -l; }
limit=$(echo "$started + 300" | bc)
done_at=""
# The copy holds the documents only; each picture adds one file.
base=$(cat "$folder.documents")
while :; do
  if [ "$(count)" -ge "$((base + expected))" ]; then done_at=$(now); break; fi
  if [ "$(echo "$(now) > $limit" | bc)" = 1 ]; then break; fi
  sleep 0.02
done
# Enter until the window closes: on the extracting page Enter presses
# nothing (Cancel is not a default button), on the finished page it presses
# Close, so the window closes as soon as the finished page is up.
closed=no
closed_at=""
for _ in $(seq 200); do
  xdotool key Return 2>/dev/null || true
  if ! kill -0 "$wizard_pid" 2>/dev/null; then closed=yes; closed_at=$(now); break; fi
  sleep 0.05
done
[ "$closed" = yes ] || kill "$wizard_pid" 2>/dev/null || true
kill "$wm_pid" 2>/dev/null || true
echo "launched-to-shown $(echo "$shown - $launched" | bc)"
echo "start-to-done ${done_at:+$(echo "$done_at - $started" | bc)}"
echo "closed-on-finished-page $closed"
echo "start-to-closed ${closed_at:+$(echo "$closed_at - $started" | bc)}"
RUN

echo "== the wizard under Xvfb with $wm, $runs runs"
for run in $(seq "$runs"); do
  folder=$(fresh wizard)
  ls "$folder" | wc -l >"$folder.documents"
  config=$work/config
  rm -rf "$config"
  mkdir -p "$config"
  figures=$(XDG_CONFIG_HOME=$config xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh "$work/one-run.sh" "$wizard" "$folder" "$expected" "$wm")
  written "$folder" >"$work/wizard.written"
  shown=$(echo "$figures" | sed -n 's/^launched-to-shown //p')
  took=$(echo "$figures" | sed -n 's/^start-to-done //p')
  closed=$(echo "$figures" | sed -n 's/^closed-on-finished-page //p')
  finished=$(echo "$figures" | sed -n 's/^start-to-closed //p')
  same=$(cmp -s "$work/cli.written" "$work/wizard.written" && echo "the same files as the command line" ||
    echo "NOT the files of the command line")
  echo "glimmerdoc, run $run: window shown after $shown s; Start to the last picture ${took:-never (gave up after 300 s)} s;" \
    "closed from the finished page: $closed${finished:+, $finished s after Start}; $(pictures "$folder") pictures, $same"
done
