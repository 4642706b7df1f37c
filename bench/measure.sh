# Sourced by the hostile benches: measure LABEL COMMAND... runs the command
# with its output folder at "$out/x" (emptied first) and prints one line:
# what it is, the exit status, wall time, peak memory (GNU time), the files
# and bytes written. "$out" is the caller's scratch folder.
measure() {
  label=$1
  shift
  rm -rf "$out/x"
  status=0
  /usr/bin/time -o "$out/time" -f "%e %M" "$@" >/dev/null 2>"$out/err" || status=$?
  set -- $(tail -n 1 "$out/time")
  files=$(find "$out/x" -type f 2>/dev/null | wc -l)
  bytes=$(du -sb "$out/x" 2>/dev/null | cut -f1)
  printf '%-48s exit %-3s %7s s %9s KB peak  %6s files %12s bytes\n' "$label" "$status" "$1" "$2" "$files" "${bytes:-0}"
}
