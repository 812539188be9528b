#!/usr/bin/env python3
"""Throughput of hgfilter.migrate on 1 and on 2 local workers.

    PYTHONPATH=OUT_DIR /usr/bin/python3 python/bench/migrate_throughput.py [COPIES]

Copies the examples COPIES times (default 100: 1000 inputs) into a scratch
folder, migrates them (FORMATS, default svg,png,pdf) with --workers 1 and
--workers 2 (fresh output and manifest each time, best of two runs each) and
prints files per second and the ratio, over the whole run and over the
conversion itself (the manifest's first start to last end: without the
cluster's start, the walk, the hashing and the manifest's rewrite).  A
benchmark, not a test: the machine's other work counts.
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
FORMATS = os.environ.get("FORMATS", "svg,png,pdf")


def once(src, workers, scratch):
    """The whole run's seconds, and the seconds from the first file started
    to the last ended (the manifest's times): the run less the cluster's
    start, the walk, the hashing and the manifest's rewrite."""
    out = tempfile.mkdtemp(dir=scratch)
    manifest = os.path.join(scratch, "m.jsonl")
    start = time.monotonic()
    r = subprocess.run([sys.executable, "-m", "hgfilter.migrate", src, "--out", out, "--manifest",
                        manifest, "--workers", str(workers), "--formats", FORMATS, "-q"])
    elapsed = time.monotonic() - start
    if r.returncode not in (0, 4):
        sys.exit(f"migration failed with status {r.returncode}")
    with open(manifest) as f:
        records = [json.loads(line) for line in f]
    os.unlink(manifest)
    shutil.rmtree(out)
    stamp = lambda s: datetime.datetime.fromisoformat(s).timestamp()
    span = max(stamp(r["ended"]) for r in records) - min(stamp(r["started"]) for r in records if r["started"])
    return elapsed, span


def main():
    copies = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    with tempfile.TemporaryDirectory() as scratch:
        src = os.path.join(scratch, "src")
        for n in range(copies):
            shutil.copytree(EXAMPLES, os.path.join(src, f"disk{n:03d}"))
        files = sum(len(f) for _, _, f in os.walk(src))
        whole, work = {}, {}
        for workers in (1, 2):
            runs = [once(src, workers, scratch) for _ in range(2)]
            whole[workers] = files / min(r[0] for r in runs)
            work[workers] = files / min(r[1] for r in runs)
            print(f"{workers} worker(s): {files} inputs, {whole[workers]:.1f} files/s over the whole run, "
                  f"{work[workers]:.1f} files/s from the first file started to the last ended")
        print(f"2 workers / 1 worker: {whole[2] / whole[1]:.2f}x over the whole run, "
              f"{work[2] / work[1]:.2f}x while converting")


if __name__ == "__main__":
    main()
