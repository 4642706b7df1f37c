#!/bin/bash
# slurm-array-test.sh GLIMMERDOC_CLI
# A Slurm job array over one list, on a real one-node cluster started here:
# munged, slurmctld and slurmd with a generated key and slurm.conf in a
# temporary folder, on TCP ports free at the time. Four array tasks take a
# shard each of 2,000 generated documents into one output folder, each with
# its own journal; one task is killed with SIGKILL midway and submitted again
# with --resume. The output folder must then hold the files a one-machine run
# gives, byte for byte, and the journals must name every document of the list
# as ended exactly once. Every daemon started here is stopped on the way out,
# failed or not. Exits 77 (skipped) when Slurm or munge is not installed, or
# when not run as root.
set -euo pipefail
PATH=$PATH:/usr/sbin:/sbin
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 GLIMMERDOC_CLI" >&2; exit 2; }
cli=$(realpath "$1")
documents=2000 shards=4 victim=2

for tool in munged mungekey munge unmunge slurmctld slurmd sbatch squeue sinfo scancel python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh --test installs slurm-wlm and munge)"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  # slurmd starts every task as its user; only root may.
  echo "SKIP: a one-node Slurm runs its daemons as root; run this test as root"
  exit 77
fi

# slurmd leaves its slurmstepd processes to whoever reaps orphans; this shell
# takes that part (PR_SET_CHILD_SUBREAPER), so that none outlives the test
# unseen and none is left a zombie of a parent that does not reap.
if [ "${GLIMMERDOC_CLUSTER_REAPER:-}" != 1 ]; then
  export GLIMMERDOC_CLUSTER_REAPER=1
  exec python3 -c 'import ctypes, os, sys
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)
os.execvp(sys.argv[1], sys.argv[1:])' bash "$0" "$@"
fi

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/glimmerdoc-slurm.XXXXXX")
# munged refuses a socket in a folder others cannot enter.
chmod 755 "$work"
mkdir -m 700 "$work/munge"
mkdir -m 755 "$work/run" "$work/log" "$work/state" "$work/spool"
export SLURM_CONF=$work/slurm.conf
socket=$work/run/munge.socket
daemons=()

stop_daemon() { # PID: TERM, then KILL after 10 s
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$? i
  set +e
  trap - EXIT INT TERM
  if [ "${#daemons[@]}" -ge 2 ]; then
    # No task of this cluster may outlive it.
    scancel --quiet --full --signal=KILL --user=root 2>/dev/null
    for i in $(seq 100); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do stop_daemon "${daemons[i]}"; done
  wait 2>/dev/null
  if [ "$status" -ne 0 ]; then
    for log in "$work"/log/* "$work"/task.*.err; do
      [ -s "$log" ] || continue
      echo "--- last lines of ${log#"$work"/}" >&2
      tail -n 15 "$log" >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for SECONDS WHAT COMMAND...: until COMMAND succeeds, or fail.
wait_for() {
  local limit=$1 what=$2 t
  shift 2
  for ((t = 0; t < limit * 10; t++)); do
    "$@" && return 0
    local pid
    for pid in "${daemons[@]}"; do
      kill -0 "$pid" 2>/dev/null || fail "a daemon (pid $pid) ended while waiting for $what"
    done
    sleep 0.1
  done
  fail "no $what after $limit s"
}

# --- munge, with its key, socket, pid and log in the folder
mungekey --create --keyfile="$work/munge/munge.key"
munged --foreground --socket="$socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/run/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge/munged.seed" >"$work/log/munged.out" 2>&1 &
daemons+=($!)
munge_answers() { munge -n -S "$socket" 2>/dev/null | unmunge -S "$socket" >/dev/null 2>&1; }
wait_for 20 "answer from munged" munge_answers

# --- slurmctld and slurmd on ports free now (two runs at once do not collide)
read -r ctld_port slurmd_port < <(python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))')
node=$(hostname -s)
# The node as slurmd sees it (CPUs, sockets, cores, memory), so that it is not
# drained for a count that differs from the hardware.
hardware=$(slurmd -C | sed -n '1s/ *$//p')
case $hardware in "NodeName=$node "*) ;; *) fail "slurmd -C gave '$hardware'" ;; esac
cat >"$SLURM_CONF" <<EOF
ClusterName=glimmerdoc-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MailProg=/bin/true
$hardware NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo -h -n "$node" -o %t 2>/dev/null)" = idle ]; }
wait_for 60 "idle node $node" node_idle
echo "cluster: slurmctld on port $ctld_port, slurmd on $slurmd_port, node $node idle after $((SECONDS - started)) s"

# --- the documents and the run of one machine
python3 "$here/make-documents.py" "$work/docs" "$documents" "$work/list"
t=$SECONDS
status=0
"$cli" --files-from "$work/list" -o "$work/ref" --json-lines >"$work/ref.jsonl" 2>"$work/ref.err" || status=$?
# Some documents are damaged on purpose: exit status 1, a line each on stderr.
[ "$status" -le 1 ] || fail "the one-machine run exited $status: $(head -n 3 "$work/ref.err")"
echo "one machine: $documents documents in $((SECONDS - t)) s"

# task_command [OPTION...]: the shell line of an array task. The task killed
# on purpose runs one document at a time so that it is surely midway when
# killed; it writes its process id first (the id stays the same over exec).
task_command() {
  local q_cli q_work
  printf -v q_cli %q "$cli"
  printf -v q_work %q "$work"
  echo 'echo $$ >'"$q_work"'/pid.$SLURM_ARRAY_TASK_ID;' \
    'if [ "$SLURM_ARRAY_TASK_ID" = '"$victim"' ]; then jobs=1; else jobs=$SLURM_CPUS_PER_TASK; fi;' \
    "exec $q_cli --files-from $q_work/list --shard \$SLURM_ARRAY_TASK_ID/$shards -j \$jobs" \
    "-o $q_work/out --journal $q_work/j.\$SLURM_ARRAY_TASK_ID --json-lines $*"
}
job_over() { [ -z "$(squeue -h -j "$1" -o %i 2>/dev/null)" ]; }

# --- the array, one task killed midway
t=$SECONDS
job=$(sbatch --parsable --array=0-$((shards - 1)) --cpus-per-task=2 --job-name=glimmerdoc \
  --output="$work/task.%a.out" --error="$work/task.%a.err" --wrap "$(task_command)")
share=$(( (documents - victim + shards - 1) / shards ))
killed=$(python3 "$here/kill-midway.py" "$work/pid.$victim" "$work/j.$victim" $((share / 3)) 120) ||
  fail "task $victim of job $job could not be killed midway"
wait_for 300 "end of job $job" job_over "$job"
ended_before=$(python3 -c '
import json, sys
print(sum(1 for line in open(sys.argv[1]) if line.strip()
          and json.loads(line).get("record") == "document" and json.loads(line).get("status") != "stopped"))
' "$work/j.$victim")
echo "array: job $job over $shards shards in $((SECONDS - t)) s; task $victim (pid $killed) killed by SIGKILL after $ended_before of its $share documents"
[ "$ended_before" -ge 1 ] && [ "$ended_before" -lt "$share" ] ||
  fail "the killed task's journal records $ended_before ended documents: not midway in $share"
# Slurm itself saw that task end by signal 9.
grep -q "JobId=${job}_${victim}([0-9]*) WTERMSIG 9" "$work"/log/slurmctld.* ||
  fail "slurmctld does not report task $victim of job $job killed by signal 9"

# --- that task again, resumed from its journal
t=$SECONDS
rm -f "$work/pid.$victim"
again=$(sbatch --parsable --array="$victim" --cpus-per-task=2 --job-name=glimmerdoc-resume \
  --output="$work/task.%a.resumed.out" --error="$work/task.%a.resumed.err" --wrap "$(task_command --resume)")
wait_for 300 "end of job $again" job_over "$again"
skipped=$(python3 -c '
import json, sys
totals = [r for r in map(json.loads, filter(str.strip, open(sys.argv[1]))) if r.get("record") == "totals"]
print(totals[-1].get("skipped") if totals else "none")
' "$work/task.$victim.resumed.out")
echo "resumed: job $again in $((SECONDS - t)) s, $skipped documents skipped"
[ "$skipped" = "$ended_before" ] ||
  fail "the resumed task skipped $skipped documents; its journal had $ended_before ended"

# Every task that was not killed ran to its end, over its whole share, and
# said nothing on standard error but the damaged documents' lines.
for ((i = 0; i < shards; i++)); do
  name=task.$i
  [ "$i" = "$victim" ] && name=task.$i.resumed
  python3 -c '
import json, sys
lines = [line for line in open(sys.argv[1]) if line.strip()]
last = json.loads(lines[-1]) if lines else {}
done = last.get("documents", 0) + last.get("skipped", 0) if last.get("record") == "totals" else None
if done != int(sys.argv[2]):
    sys.exit(f"FAIL: {sys.argv[1]} ends with no totals over its {sys.argv[2]} documents: {lines[-1:]}")
' "$work/$name.out" $(( (documents - i + shards - 1) / shards ))
  if grep -v -E '^glimmerdoc-cli: .*: (not a readable ZIP archive|.*; left out$)' "$work/$name.err" >&2; then
    fail "$name wrote the lines above on standard error"
  fi
done

# --- the union against one machine
sums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum); }
sums "$work/ref" >"$work/ref.sums"
sums "$work/out" >"$work/out.sums"
[ -s "$work/ref.sums" ] || fail "the one-machine run wrote no file"
if ! diff "$work/ref.sums" "$work/out.sums" >"$work/sums.diff"; then
  head -n 20 "$work/sums.diff" >&2
  fail "the shards' output differs from the one-machine run's ($(grep -c '^[<>]' "$work/sums.diff") lines of sha256sum differ)"
fi
echo "files: $(wc -l <"$work/out.sums") files, the same names and bytes as one machine"
journals=()
for ((i = 0; i < shards; i++)); do journals+=("$work/j.$i"); done
python3 "$here/check-journals.py" "$work/list" "$work/ref.jsonl" "$work/ref" "$work/out" "${journals[@]}"
echo "PASS in $((SECONDS - started)) s"
