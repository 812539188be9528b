#!/usr/bin/env python3
"""Throughput of hgfilter.migrate on 1 and on 2 local workers.

    PYTHONPATH=OUT_DIR /usr/bin/python3 python/bench/migrate_throughput.py [COPIES]

Copies the examples COPIES times (default 100: 1000 inputs) into a scratch
folder, migrates them to SVG with --workers 1 and --workers 2 (fresh output
and manifest each time, best of two runs each) and prints files per second
and the ratio.  A benchmark, not a test: the machine's other work counts.
"""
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
    out = tempfile.mkdtemp(dir=scratch)
    start = time.monotonic()
    r = subprocess.run([sys.executable, "-m", "hgfilter.migrate", src, "--out", out, "--manifest",
                        os.path.join(out, "m.jsonl"), "--workers", str(workers), "--formats", FORMATS, "-q"])
    elapsed = time.monotonic() - start
    if r.returncode not in (0, 4):
        sys.exit(f"migration failed with status {r.returncode}")
    shutil.rmtree(out)
    return elapsed


def main():
    copies = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    with tempfile.TemporaryDirectory() as scratch:
        src = os.path.join(scratch, "src")
        for n in range(copies):
            shutil.copytree(EXAMPLES, os.path.join(src, f"disk{n:03d}"))
        files = sum(len(f) for _, _, f in os.walk(src))
        rates = {}
        for workers in (1, 2):
            best = min(once(src, workers, scratch) for _ in range(2))
            rates[workers] = files / best
            print(f"{workers} worker(s): {files} inputs in {best:.2f} s, {rates[workers]:.1f} files/s")
        print(f"2 workers / 1 worker: {rates[2] / rates[1]:.2f}x")


if __name__ == "__main__":
    main()
