#!/usr/bin/env python3
"""check-journals.py LIST REF_JSONL REF_FOLDER OUT_FOLDER JOURNAL...

The journals of the shards of one run (JOURNAL i belongs to shard i of as many
shards as there are journals) against the list and a one-machine run's
--json-lines report (REF_JSONL, written into REF_FOLDER):
- every document record of shard i is at a place K of the list with
  (K - 1) mod N = i and names the path at that place;
- every document of the list ended (any status but stopped) exactly once over
  all the journals: none missing, none done twice;
- each one ended as in the one-machine run: the same status, base name, and
  pictures (names relative to the output folder, sizes, sources, hashes).
Prints one line per fault (the first few of each kind) and exits 1 on any."""
import json
import os
import sys

faults = []


def fault(kind, text):
    faults.append((kind, text))


def records(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                yield json.loads(line)
            except json.JSONDecodeError as e:
                fault("unreadable line", f"{path}:{number}: {e}")


def outcome(record, folder):
    def picture(p):
        return (os.path.relpath(p.get("path", ""), folder), p.get("bytes"), p.get("sha256"),
                json.dumps(p.get("source"), sort_keys=True))
    return {
        "status": record.get("status"),
        "base_name": record.get("base_name"),
        "image_count": record.get("image_count"),
        "pictures": sorted(picture(p) for p in record.get("pictures", [])),
    }


def main():
    list_path, ref_path, ref_folder, out_folder, *journals = sys.argv[1:]
    with open(list_path, encoding="utf-8") as f:
        paths = [line.rstrip("\n") for line in f]
    count, shards = len(paths), len(journals)

    ref = {}
    for r in records(ref_path):
        if r.get("record") == "document":
            if r.get("index") in ref:
                fault("reference twice", f"the one-machine run reports document {r.get('index')} twice")
            ref[r.get("index")] = r
    if sorted(ref) != list(range(1, count + 1)):
        fault("reference incomplete", f"the one-machine run reports {len(ref)} of {count} documents")

    ended = {}
    for shard, journal in enumerate(journals):
        runs = 0
        for r in records(journal):
            kind = r.get("record")
            if kind == "run":
                runs += 1
                if r.get("shard") != {"index": shard, "count": shards}:
                    fault("wrong shard", f"{journal}: run record has shard {r.get('shard')}")
                continue
            if kind != "document":
                continue
            k = r.get("index")
            if not isinstance(k, int) or not 1 <= k <= count:
                fault("bad index", f"{journal}: index {k!r} is not a place in the list of {count}")
                continue
            if (k - 1) % shards != shard:
                fault("wrong shard", f"{journal}: document {k} belongs to shard {(k - 1) % shards}")
            if r.get("path") != paths[k - 1]:
                fault("wrong path", f"{journal}: document {k} is {r.get('path')!r}, the list has {paths[k - 1]!r}")
            if r.get("status") == "stopped":
                continue
            ended.setdefault(k, []).append(journal)
            if k in ref:
                got, want = outcome(r, out_folder), outcome(ref[k], ref_folder)
                if got != want:
                    fault("differs", f"{journal}: document {k} ({paths[k - 1]}): {got} where one machine gave {want}")
        if runs == 0:
            fault("no run record", f"{journal} holds no run record")

    for k in range(1, count + 1):
        where = ended.get(k, [])
        if not where:
            fault("never ended", f"document {k} ({paths[k - 1]}) ended in no journal")
        elif len(where) > 1:
            fault("ended twice", f"document {k} ({paths[k - 1]}) ended {len(where)} times: {', '.join(where)}")

    shown = {}
    for kind, text in faults:
        shown[kind] = shown.get(kind, 0) + 1
        if shown[kind] <= 5:
            print(f"FAIL: {text}", file=sys.stderr)
    for kind, n in shown.items():
        if n > 5:
            print(f"FAIL: ... {n - 5} more of '{kind}'", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"journals: {count} documents over {shards} shards, each ended once, as on one machine")


if __name__ == "__main__":
    main()
