"""What the migration's tests share: running it, reading its manifest, and
the check that a manifest is true of the disk."""
import hashlib
import json
import os
import shutil
import subprocess
import sys

from hgfilter._task import path_of


def migrate_command(*args):
    return [sys.executable, "-m", "hgfilter.migrate", *[os.fspath(a) for a in args]]


def migrate(*args, **kw):
    return subprocess.run(migrate_command(*args), capture_output=True, text=True, **kw)


def manifest(path):
    """Every line of the manifest; each must be whole JSON."""
    with open(path, "rb") as f:
        data = f.read()
    assert not data or data.endswith(b"\n"), "the manifest ends in a cut line"
    return [json.loads(line) for line in data.splitlines()]


def lines_of(log):
    """How many whole lines a manifest being written has."""
    try:
        with open(log, "rb") as f:
            return f.read().count(b"\n")
    except FileNotFoundError:
        return 0


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def inputs_of(src):
    return sorted((os.path.join(d, n) for d, _, files in os.walk(src) for n in files), key=os.fsencode)


def files_of(top):
    return {os.path.join(d, n) for d, _, files in os.walk(top) for n in files}


def check_true_of_disk(src, out, log, inputs=None):
    """Every input exactly once in the manifest; every output it records on
    disk with the recorded SHA-256 and size; no output on disk that no line
    records.  Gives the lines by path."""
    lines = manifest(log)
    paths = [path_of(rec) for rec in lines]
    expected = inputs if inputs is not None else [os.path.abspath(p) for p in inputs_of(src)]
    assert sorted(paths, key=os.fsencode) == sorted(expected, key=os.fsencode)
    assert len(set(paths)) == len(paths)
    recorded = set()
    for rec in lines:
        for o in rec["outputs"]:
            p = path_of(o)
            assert sha256(p) == o["sha256"] and os.path.getsize(p) == o["bytes"], p
            recorded.add(p)
    assert {p for p in files_of(out) if not os.path.basename(p).startswith(".")} <= recorded | {
        os.path.abspath(log)}
    assert not [p for p in files_of(out) if os.path.basename(p).startswith(".")
                and not os.path.basename(p).startswith(".hgfilter-migrate-")], "temporaries left"
    return {p: rec for p, rec in zip(paths, lines)}


def copy_examples(examples, folder, copies, odd_names=0):
    """`copies` times each chart file of the examples below folder, the
    first `odd_names` charts and shows under names in Latin-1 and DOS code
    page 437 bytes (palettes and the charts a show names keep their
    names, which the files ask for)."""
    files = sorted(n for n in os.listdir(examples) if n.rsplit(".", 1)[-1] in ("ch3", "ch2", "prs", "pal"))
    made, odd = [], 0
    for copy in range(copies):
        disk = os.path.join(os.fsencode(folder), b"disk%02d" % copy)
        os.makedirs(disk, exist_ok=True)
        for name in files:
            raw = os.fsencode(name)
            if odd < odd_names and raw.endswith((b".ch3", b".prs")):
                # caf\xe9 in Latin-1; \x82t\x82 and box drawing in code page 437
                raw = (b"caf\xe9-", b"\x82t\x82-", b"\xb0\xb1\xdb-")[odd % 3] + raw
                odd += 1
            target = os.path.join(disk, raw)
            shutil.copy(os.path.join(examples, name), target)
            made.append(os.fsdecode(target))
    return made
