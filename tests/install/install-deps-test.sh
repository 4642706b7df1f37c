#!/bin/sh
# scripts/install-deps.sh on a machine where everything is installed (as it is
# once the script has run, which test.sh does before building): it must not
# call apt-get, apt or sudo at all. Stubs first on PATH record any call.
# Usage: install-deps-test.sh SOURCE_DIR SCRATCH_DIR
set -eu
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin"
log="$scratch/calls.log"
: >"$log"
for tool in apt-get apt sudo; do
  cat >"$scratch/bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >>"$log"
exit 0
STUB
  chmod +x "$scratch/bin/$tool"
done

status=0
for mode in "" --test; do
  : >"$log"
  if ! PATH="$scratch/bin:$PATH" sh "$source_dir/scripts/install-deps.sh" $mode >"$scratch/out" 2>&1; then
    echo "install-deps.sh ${mode:-(build)} failed:" >&2
    cat "$scratch/out" >&2
    status=1
  fi
  if [ -s "$log" ]; then
    echo "install-deps.sh ${mode:-(build)} called apt although everything is installed:" >&2
    cat "$log" >&2
    cat "$scratch/out" >&2
    status=1
  fi
done
exit $status
