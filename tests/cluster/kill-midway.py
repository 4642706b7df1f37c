#!/usr/bin/env python3
"""kill-midway.py PID_FILE JOURNAL LINES TIMEOUT_SECONDS

Kills with SIGKILL the process whose id PID_FILE holds (written by the Slurm
task just before it becomes glimmerdoc-cli) once JOURNAL records at least
LINES finished documents. A small shard runs in well under a second, faster
than a poll could catch, so the process is let run in slices of a millisecond
(SIGCONT, sleep, SIGSTOP) and the journal is read between them: it is killed
after the slice in which its LINES-th document line appeared, long before the
end of its share. Prints the id killed; exits 1 when the process ended or the
time ran out first."""
import os
import re
import signal
import sys
import time


DOCUMENT = re.compile(rb'"record"\s*:\s*"document"')


def document_lines(path):
    try:
        with open(path, "rb") as f:
            return sum(1 for line in f if DOCUMENT.search(line))
    except FileNotFoundError:
        return 0


def main():
    pid_file, journal = sys.argv[1], sys.argv[2]
    lines, timeout = int(sys.argv[3]), float(sys.argv[4])
    deadline = time.monotonic() + timeout
    pid = None
    while pid is None:
        try:
            with open(pid_file) as f:
                text = f.read().strip()
            pid = int(text) if text else None
        except FileNotFoundError:
            pass
        if pid is None:
            if time.monotonic() > deadline:
                sys.exit(f"kill-midway: {pid_file} never named a process")
            time.sleep(0.001)
    try:
        os.kill(pid, signal.SIGSTOP)
        while document_lines(journal) < lines:
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
                sys.exit(f"kill-midway: {journal} recorded fewer than {lines} documents in {timeout:g} s")
            os.kill(pid, signal.SIGCONT)
            time.sleep(0.001)
            os.kill(pid, signal.SIGSTOP)
        os.kill(pid, signal.SIGKILL)
        # Let the kill land before the caller looks.
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        sys.exit(f"kill-midway: process {pid} ended before it could be killed")
    print(pid)


if __name__ == "__main__":
    main()
