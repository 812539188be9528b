"""Migrate a whole archive of chart files on a Dask cluster.

    python3 -m hgfilter.migrate SRC... --out DIR --manifest FILE.jsonl
        [--formats svg,pdf,png] [--workers N | --scheduler ADDRESS]
        [--dashboard ADDRESS] [--premis DIR]
    python3 -m hgfilter.migrate --report MANIFEST [--premis DIR]

Every file below the SRC folders (and every SRC file) is converted on the
cluster: a local cluster of N worker processes by default (every server of
it on 127.0.0.1, no dashboard unless --dashboard), or the workers of the
scheduler at ADDRESS (started with ``dask-scheduler`` and ``dask-worker
ADDRESS``).  Before a worker gets work it is checked, and so is every
worker that joins later: it must see --out and every --search-dir at the
same paths (it reads back a token file the client wrote there), SRC too (a
file of each, by size and time: the archive is not written to), and have
the client's package, filter and renderer versions; a worker that fails is
named with what it lacks and kept out of the run.  Outputs are named as
``hgfilter convert -r SRC... -o DIR`` names them (the host's plan: a name
that clashes or would replace an input ends the run before any work).

The manifest has one JSON line per input, appended as the input's batch is
done and flushed to disk with it; every line has the same keys, whatever its
status: the run's id, the event and its outcome, the path (UTF-8, with the
exact bytes beside it in hex as "path_bytes" when the name is not UTF-8),
size, modification time and SHA-256 of the bytes the worker converted, the
format, sections, the files it names with what became of each and their
SHA-256, the damage flag, its outputs with their sizes and SHA-256, warnings,
the host and worker, the package, filter and renderer versions, start and
end times, and the status: "converted", "damaged" (converted, but the data
ended early or a named file was missing), "not-a-chart", or "failed" with
the reason.  The client is the one writer of the manifest, and writes a line
only when every output the worker reported is on disk with the reported size
and SHA-256 (else the input is converted again).  The manifest is locked
for the run: a second migration on it waits for the first to end.

A rerun with the same manifest passes over every input recorded as done
(any status but "failed") with the same size, modification time and options
(--out among them) whose outputs are all still there, so an interrupted
migration resumes where it stopped; the manifest is then rewritten to hold
one line per input, the latest.  A line cut short by a crash is dropped.

Files are converted in a child process of each worker thread, under a time
and a memory limit (--timeout per file, --memory-limit for the child): a
file that hangs or grows too large is stopped with its child (its temporary
files removed) and recorded as failed, and the worker goes on with a new
child.  Work lost with a worker is done again on the others; when the
scheduler is lost, the run stops with what is recorded.  Exit status as the
command's: 0 when every input was converted (or is no chart), 4 when some
were damaged, 1 when some failed or were not done (rerun to resume), 2 for
a bad command line.
"""

from __future__ import annotations

import argparse
import datetime as _dt
import fcntl
import hashlib
import json
import os
import resource
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from typing import Any, Dict, Iterable, List, Optional, Sequence, Set, Tuple

import hgfilter
from hgfilter._task import (host_text, path_of, place, printable, provenance, remove_temporaries,
                            sync_folder)

EXIT_OK, EXIT_FAILED, EXIT_USAGE, EXIT_DAMAGED = 0, 1, 2, 4
FORMATS = ("svg", "png", "pdf")
DONE = {"converted", "damaged", "not-a-chart"}
STATUSES = ("converted", "damaged", "not-a-chart", "failed")
# What a status is as the outcome of a file, and the event that made it.
OUTCOMES = {"converted": "clean", "damaged": "damaged", "not-a-chart": "not a chart", "failed": "failed"}
ATTEMPTS = 3  # times an input is sent out before it is recorded failed
BATCH = 256  # most files in one task
BATCH_BYTES = 256 << 10  # bytes of input a task takes more of only when the archive is large
REFUSED_WAIT = 60.0  # seconds a run waits for a worker that passes its check


# ---- Inputs and output names ------------------------------------------------

class Input:
    __slots__ = ("path", "root", "below", "named", "folder", "stem", "stat", "absolute", "absolute_root")

    def __init__(self, path: str, root: str, below: str = "", named: bool = True):
        self.path = path
        self.root = root
        self.below = below
        self.named = named
        self.folder = ""
        self.stem = ""
        self.stat: Optional[os.stat_result] = None  # as the walk found it
        self.absolute = self.absolute_root = ""  # path and root from /, as recorded and sent

    def walked(self) -> Dict[str, Any]:
        """The input as the host's walk gave it."""
        return {"path": self.path, "root": self.root, "below": self.below, "named": self.named}


def collect(sources: Sequence[str], warn) -> Tuple[List[Input], List[str]]:
    """Every regular file named or found below a named folder, by the
    host's walk (the command's -r): in a stable order, links to files
    outside the folder searched passed over, every file opened later
    beneath its folder."""
    hgfilter._load()
    walked, problems, warnings = hgfilter._hgfilter.expand_inputs(list(sources), True)
    for m in warnings:
        warn(m[len("warning: "):] if m.startswith("warning: ") else m)
    inputs: List[Input] = []
    here = os.getcwd()  # once, not for every input as os.path.abspath asks
    for w in walked:
        try:
            st = os.stat(w["path"])
        except OSError as e:
            problems.append(f"error: {w['path']}: {e.strerror}")
            continue
        i = Input(w["path"], w["root"], w["below"], w["named"])
        i.stat = st
        i.absolute = os.path.normpath(os.path.join(here, i.path))
        i.absolute_root = os.path.normpath(os.path.join(here, i.root)) if i.root else ""
        inputs.append(i)
    return inputs, [m[len("error: "):] if m.startswith("error: ") else m for m in problems]


def plan(inputs: List[Input], out: str, formats: Iterable[str]) -> None:
    """Names every input's outputs by the command's rule (the host's plan:
    ``hgfilter convert -r SRC... -o OUT``).  Inputs given twice are kept
    once; a name that clashes or would replace an input ends the run
    before anything is converted, as the command's does."""
    formats = list(formats)
    planned, warnings, errors = hgfilter._hgfilter.plan_outputs(
        [i.walked() for i in inputs], out, formats)
    for m in warnings + errors:
        print(f"hgfilter.migrate: {m}", file=sys.stderr)
    if errors:
        print("hgfilter.migrate: nothing converted", file=sys.stderr)
        sys.exit(EXIT_FAILED)
    by_walk = {(i.path, i.root, i.below): i for i in inputs}
    kept = []
    for p in planned:
        i = by_walk[(p["path"], p["root"], p["below"])]
        i.folder, i.stem = p["folder"], p["stem"]
        kept.append(i)
    inputs[:] = kept


# ---- The manifest -------------------------------------------------------------

class ManifestError(Exception):
    pass


class Manifest:
    """The manifest file, locked (flock) for the whole run.  Lines are
    appended a batch at a time and flushed to disk with it; a write that
    fails is taken back whole, so no line is ever left cut."""

    def __init__(self, path: str, say_always):
        self.path = path
        while True:
            fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_APPEND | os.O_CLOEXEC, 0o666)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                say_always(f"{path}: another migration is writing this manifest; waiting for it to end")
                fcntl.flock(fd, fcntl.LOCK_EX)
            # The one before may have put a new file in its place.
            mine = os.fstat(fd)
            try:
                now = os.stat(path)
            except FileNotFoundError:
                now = None
            if now is not None and (now.st_dev, now.st_ino) == (mine.st_dev, mine.st_ino):
                break
            os.close(fd)
        self.fd = fd
        self.records = self._read()

    def _read(self) -> Dict[str, Dict[str, Any]]:
        """The latest line of every input recorded.  A last line with no
        end (cut by a crash) is dropped from the file, so that the next line
        is not glued to it."""
        data = b""
        os.lseek(self.fd, 0, os.SEEK_SET)
        while True:
            block = os.read(self.fd, 1 << 20)
            if not block:
                break
            data += block
        end = data.rfind(b"\n") + 1
        if end != len(data):
            os.ftruncate(self.fd, end)
            os.fsync(self.fd)
        self.lines = data.count(b"\n", 0, end)
        return _records(data[:end])

    def append(self, recs: List[Dict[str, Any]]) -> None:
        data = "".join(json.dumps(r, ensure_ascii=False) + "\n" for r in recs).encode("utf-8")
        start = os.lseek(self.fd, 0, os.SEEK_END)
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(self.fd, view):]
            os.fsync(self.fd)
        except OSError as e:
            try:
                os.ftruncate(self.fd, start)
            except OSError:
                pass
            raise ManifestError(f"cannot write the manifest {self.path}: {e.strerror or e}") from None
        for r in recs:
            self.records[path_of(r)] = r
        self.lines += len(recs)

    def rewrite(self) -> None:
        """One line per input, the latest, through a new file put in place;
        a migration waiting for the lock then opens the new one.  A file
        that holds one line per input already is left as it is."""
        if self.lines == len(self.records):
            return
        temporary = f"{self.path}.tmp-{os.getpid()}"
        try:
            with open(temporary, "w", encoding="utf-8") as f:
                for rec in self.records.values():
                    f.write(json.dumps(rec, ensure_ascii=False) + "\n")
                f.flush()
                os.fsync(f.fileno())
            os.replace(temporary, self.path)
            self.lines = len(self.records)
        except OSError as e:
            try:
                os.unlink(temporary)
            except OSError:
                pass
            raise ManifestError(f"cannot rewrite the manifest {self.path}: {e.strerror or e}") from None

    def close(self) -> None:
        os.close(self.fd)


def read_manifest(path: str) -> Dict[str, Dict[str, Any]]:
    """The latest line of every input recorded, by path (lines cut short
    are passed over)."""
    with open(path, "rb") as f:
        data = f.read()
    return _records(data[:data.rfind(b"\n") + 1])


def _records(data: bytes) -> Dict[str, Dict[str, Any]]:
    """The latest of the lines of every input, by path."""
    records: Dict[str, Dict[str, Any]] = {}
    for line in data.splitlines():
        try:
            rec = json.loads(line)
        except ValueError:
            continue
        if isinstance(rec, dict) and "path" in rec:
            records[path_of(rec)] = rec
    return records


def options_key(options: Dict[str, Any]) -> str:
    return hashlib.sha256(json.dumps(options, sort_keys=True).encode()).hexdigest()[:16]


def still_done(rec: Optional[Dict[str, Any]], st: os.stat_result, key: str) -> bool:
    """True when a recorded input needs no new conversion: done, of the
    same size and time, with the same options, every output still there at
    its size."""
    if not rec or rec.get("status") not in DONE or rec.get("options_key") != key:
        return False
    if rec.get("size") != st.st_size or rec.get("mtime_ns") != st.st_mtime_ns:
        return False
    for o in rec.get("outputs") or []:
        try:
            if os.stat(path_of(o)).st_size != o.get("bytes"):
                return False
        except (OSError, TypeError):
            return False
    return True


def record_line(run_id: str, path: str, mtime_ns: Optional[int], result: Dict[str, Any],
                options: Dict[str, Any], key: str, attempt: int) -> Dict[str, Any]:
    """The manifest line of one input: the same keys for every status."""
    status = result.get("status", "failed")
    rec: Dict[str, Any] = {"run": run_id,
                           "event": "format identification" if status == "not-a-chart" else "migration",
                           "status": status,
                           # The host's verdict on the file where it gave one.
                           "outcome": OUTCOMES[status] if status in ("failed", "not-a-chart") or not result.get(
                               "outcome") else result["outcome"],
                           "reason": result.get("reason"),
                           "reasons": [{"kind": r.get("kind"), "detail": printable(r.get("detail") or "")}
                                       for r in result.get("reasons") or []]}
    host_text(rec, "path", path)
    rec.update(size=result.get("size"), mtime_ns=mtime_ns, sha256=result.get("sha256"),
               format=result.get("format"), sections=result.get("sections", 0))
    named = []
    for f in result.get("named_files") or []:
        entry = {"name": f.get("name"), "role": f.get("role"), "fate": f.get("fate")}
        host_text(entry, "path", f.get("path"))
        entry.update(reason=printable(f["reason"]) if f.get("reason") else None, sha256=f.get("sha256"))
        named.append(entry)
    outputs = []
    for o in result.get("outputs") or []:
        entry: Dict[str, Any] = {}
        host_text(entry, "path", o["path"])
        entry.update(format=o["format"], bytes=o["bytes"], sha256=o["sha256"])
        outputs.append(entry)
    rec.update(named_files=named, damaged=bool(result.get("damaged")), outputs=outputs,
               warnings=[printable(w) for w in result.get("warnings") or []],
               host=result.get("host"), worker=result.get("worker"), versions=result.get("versions"),
               tool="hgfilter", version=hgfilter.__version__, options=options, options_key=key,
               attempt=attempt, started=result.get("started"), ended=result.get("ended") or _now())
    if rec["reason"] is not None:
        rec["reason"] = printable(rec["reason"])
    return rec


def check_outputs(results: List[Dict[str, Any]]) -> List[Optional[str]]:
    """For each result, why the outputs the worker reported are not on disk
    as reported, or None when every one is there with its size and
    SHA-256.  The files are read and hashed on a few threads at once."""
    paths = [o["path"] for r in results for o in r.get("outputs") or []]
    found = iter(hgfilter._hgfilter.file_digests(paths) if paths else [])
    wrong: List[Optional[str]] = []
    for r in results:
        why = None
        for o in r.get("outputs") or []:
            size, sha256 = next(found)
            if why is not None:
                continue
            path = o["path"]
            if size is None:
                why = f"{printable(path)}: {sha256} (the worker reported it written)"
            elif size != o["bytes"]:
                why = f"{printable(path)} is not of the size the worker reported"
            elif sha256 != o["sha256"]:
                why = f"{printable(path)} does not have the SHA-256 the worker reported"
        wrong.append(why)
    return wrong


# ---- One file, on a worker ------------------------------------------------------

def _now() -> str:
    return _dt.datetime.now(_dt.timezone.utc).isoformat(timespec="milliseconds")


def _limits(memory_bytes: int):
    def apply():
        if memory_bytes > 0:
            resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))
        try:  # die with the worker: a retried file must not be written twice at once
            import ctypes
            ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
        except (OSError, AttributeError):
            pass
    return apply


class _Child:
    """A converting process of this worker thread (see hgfilter._task)."""

    def __init__(self, memory_mb: int):
        env = dict(os.environ)
        parent = os.path.dirname(os.path.dirname(os.path.abspath(hgfilter.__file__)))
        env["PYTHONPATH"] = parent + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
        self.memory_mb = memory_mb
        self.process = subprocess.Popen([sys.executable, "-m", "hgfilter._task"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                        preexec_fn=_limits(memory_mb << 20))
        os.set_blocking(self.process.stdout.fileno(), False)
        self.pending = b""

    def send(self, jobs: Any) -> bool:
        """Gives the child a batch in one line (it reads the whole line
        before it answers): jobs, or their JSON; False when it is gone."""
        try:
            self.process.stdin.write((jobs if isinstance(jobs, bytes) else json.dumps(jobs).encode()) + b"\n")
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            return False
        return True

    def receive(self, timeout: float) -> Optional[Dict[str, Any]]:
        """The child's next result, or None when it died; TimeoutError when
        none came in `timeout` (the child is then killed)."""
        deadline = time.monotonic() + timeout
        with selectors.DefaultSelector() as sel:
            sel.register(self.process.stdout, selectors.EVENT_READ)
            while b"\n" not in self.pending:
                left = deadline - time.monotonic()
                if left <= 0 or not sel.select(left):
                    self.kill()
                    raise TimeoutError
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    return None
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def why_it_ended(self) -> str:
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.kill()
        code = self.process.returncode
        err = self.process.stderr.read().decode("utf-8", "replace") if self.process.stderr else ""
        if "MemoryError" in err or "bad_alloc" in err or code == -signal.SIGABRT:
            return f"exceeded the memory limit of {self.memory_mb} MB"
        if code is not None and code < 0:
            return f"the conversion was stopped by signal {-code}"
        last = err.strip().splitlines()[-1:] or [""]
        return f"the conversion ended with status {code}: {last[0]}"

    def alive(self) -> bool:
        return self.process.poll() is None

    def kill(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


_children = threading.local()


def run_batch(batch: bytes, timeout: float, memory_mb: int) -> bytes:
    """Converts a few files (`batch`: their jobs as the child reads them,
    one JSON line), one after the other, in this worker thread's child
    under the limits (the batch goes to it at once, and each file's result
    comes back as it is done); then has their outputs flushed to disk,
    renamed into place and flushed again before they are reported.
    Returns their manifest lines' result fields, as JSON: one object for
    the client to take in, not one per file."""
    jobs: List[Dict[str, Any]] = json.loads(batch)
    worker = None
    try:
        from distributed import get_worker
        worker = get_worker().address
    except (ImportError, ValueError):
        pass
    results: List[Dict[str, Any]] = []
    placed = 0  # results[:placed] have their outputs in place

    def commit() -> None:
        # The outputs' bytes on disk before any takes its name, and the
        # names on disk before they are reported.
        nonlocal placed
        if any(r.get("outputs") for r in results[placed:]):
            sync_folder(jobs[0]["out"])
            for r in results[placed:]:
                place(r)
            sync_folder(jobs[0]["out"])
        placed = len(results)

    while len(results) < len(jobs):
        child = getattr(_children, "child", None)
        if child is None or not child.alive() or child.memory_mb != memory_mb:
            child = _children.child = _Child(memory_mb)
        rest = jobs[len(results):]
        sent = child.send(rest if len(results) else batch)
        for job in rest:
            started = _now()
            try:
                result = child.receive(timeout) if sent else None
                if result is None:
                    result = {"status": "failed", "reason": child.why_it_ended()}
                    _children.child = None
            except TimeoutError:
                result = {"status": "failed", "reason": f"took longer than the limit of {timeout:g} s"}
                _children.child = None
            if result.pop("spent", False):
                child.kill()
                _children.child = None
            result.update(started=started, ended=_now(), worker=worker, **_provenance())
            results.append(result)
            if _children.child is None:
                # The files it converted before are put in place, then what
                # it was writing, left behind as its temporaries, removed;
                # the rest of the batch goes to a new child.
                commit()
                remove_temporaries(job["folder"], child.process.pid)
                break
    commit()
    return json.dumps(results).encode()


_where: Dict[str, Any] = {}


def _provenance() -> Dict[str, Any]:
    if not _where:
        _where.update(provenance())
    return dict(_where)


# ---- The check of a worker before it gets work --------------------------------------

TOKEN = ".hgfilter-migrate-{run}.token"


def make_tokens(run_id: str, folders: Sequence[Tuple[str, str]],
                samples: Dict[str, str]) -> List[Dict[str, Any]]:
    """What a worker is to find in every folder it must see: a token file
    of this run the client writes there, or, in a folder of the sources (an
    archive is not written to, and a token there would be walked as an
    input by the next run) or one the client cannot write to, a file of it
    with its size and modification time."""
    tokens = []
    for what, folder in folders:
        path = os.path.join(folder, TOKEN.format(run=run_id))
        secret = uuid.uuid4().hex
        if folder not in samples:
            try:
                with open(path, "x", encoding="ascii") as f:
                    f.write(secret)
                tokens.append({"what": what, "folder": folder, "path": path, "expect": secret, "made": True})
                continue
            except OSError:
                pass
        sample = samples.get(folder)
        if sample is not None:
            st = os.stat(sample)
            tokens.append({"what": what, "folder": folder, "path": sample,
                           "expect": f"{st.st_size}:{st.st_mtime_ns}", "made": False})
    return tokens


def remove_tokens(tokens: List[Dict[str, Any]]) -> None:
    for t in tokens:
        if t["made"]:
            try:
                os.unlink(t["path"])
            except OSError:
                pass


def preflight(tokens: List[Dict[str, Any]], versions: Dict[str, str], grant: str) -> List[str]:
    """Run on one worker: what it lacks to take part (it does not see a
    folder at the client's path, or has other versions), or [] when it may
    work, in which case it is given the run's resource, which the run's
    batches ask for."""
    problems = []
    for t in tokens:
        try:
            if t["made"]:
                with open(t["path"], encoding="ascii") as f:
                    seen = f.read()
            else:
                st = os.stat(t["path"])
                seen = f"{st.st_size}:{st.st_mtime_ns}"
        except OSError as e:
            seen = None
            why = e.strerror or str(e)
        else:
            why = "another folder is there"
        if seen != t["expect"]:
            problems.append(f"does not see {t['what']} {printable(t['folder'])} at the same path ({why})")
    mine = hgfilter.versions()
    for name in ("package", "filter", "renderer"):
        if mine.get(name) != versions.get(name):
            problems.append(f"has {name} {mine.get(name)}, the client {versions.get(name)}")
    if not problems:
        from distributed import get_worker
        from distributed.utils import sync
        worker = get_worker()
        sync(worker.loop, worker.set_resources, **{grant: float(worker.state.nthreads)})
    return problems


# ---- The run ----------------------------------------------------------------------

class Progress:
    """A line that counts on a terminal; elsewhere (a log) a summary line
    every EVERY seconds."""

    EVERY = 10.0

    def __init__(self, total: int, quiet: bool):
        self.total, self.done, self.failed, self.start = total, 0, 0, time.monotonic()
        self.terminal = sys.stderr.isatty() and not quiet
        self.quiet = quiet
        self.last = self.start
        self.waiting = False
        self.none_since: Optional[float] = None

    def step(self, failed: bool) -> None:
        self.done += 1
        self.failed += failed
        if self.terminal:
            rate = self.done / max(time.monotonic() - self.start, 1e-6)
            sys.stderr.write(f"\r{self.done}/{self.total} files, {rate:.1f} files/s")
            sys.stderr.flush()

    def tick(self, workers: int) -> None:
        """Says "waiting for workers" while there are none, and a summary
        every EVERY seconds when not on a terminal."""
        now = time.monotonic()
        if workers:
            self.none_since, self.waiting = None, False
        else:
            self.none_since = self.none_since or now
            if not self.waiting and now - self.none_since >= 2:
                self.waiting = True
                self.clear()
                print("hgfilter.migrate: waiting for workers", file=sys.stderr, flush=True)
        if self.terminal or self.quiet or now - self.last < self.EVERY:
            return
        self.last = now
        spent = now - self.start
        rate = self.done / spent if spent > 0 else 0.0
        left = f"about {(self.total - self.done) / rate:.0f} s left" if rate > 0 else "time left unknown"
        print(f"hgfilter.migrate: {self.done} of {self.total} done, {self.failed} failed, "
              f"{rate:.1f} files/s, {left}, {workers} worker{'' if workers == 1 else 's'}", file=sys.stderr, flush=True)

    def clear(self) -> None:
        if self.terminal and self.done:
            sys.stderr.write("\r\033[K")


def parse_args(argv: Optional[Sequence[str]]) -> argparse.Namespace:
    p = argparse.ArgumentParser(prog="python3 -m hgfilter.migrate",
                                description="Convert every chart below SRC on a Dask cluster, "
                                            "with a manifest line per input.")
    p.add_argument("sources", nargs="*", metavar="SRC", help="chart files or folders of them")
    p.add_argument("--out", metavar="DIR", help="folder the outputs go to")
    p.add_argument("--manifest", metavar="FILE", help="JSON Lines manifest, appended to")
    p.add_argument("--formats", default="svg", help="comma-separated: svg, png, pdf (default svg)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, default=None, metavar="N",
                       help="worker processes of a local cluster (default: the machine's cores)")
    where.add_argument("--scheduler", metavar="ADDRESS", help="a running Dask scheduler, e.g. tcp://host:8786")
    p.add_argument("--dashboard", metavar="ADDRESS",
                   help="serve the local cluster's dashboard at ADDRESS (e.g. 127.0.0.1:8787; default none)")
    p.add_argument("--search-dir", action="append", default=[], metavar="DIR",
                   help="also look for the files a chart names in DIR (repeatable)")
    p.add_argument("--charset", default="CP437", help="single-byte character set of chart text")
    p.add_argument("--timeout", type=float, default=600, metavar="S", help="seconds per file (default 600)")
    p.add_argument("--memory-limit", type=int, default=4096, metavar="MB",
                   help="memory per file in MB (default 4096)")
    p.add_argument("--report", metavar="MANIFEST",
                   help="print the counts by outcome and the failed inputs of MANIFEST, convert nothing")
    p.add_argument("--premis", metavar="DIR", help="write a PREMIS 3.0 document per input of the manifest to DIR")
    p.add_argument("-q", "--quiet", action="store_true", help="errors only")
    args = p.parse_args(argv)
    if args.report is not None:
        if args.sources or args.out or args.manifest:
            p.error("--report takes no SRC, --out or --manifest")
        return args
    if not args.sources or not args.out or not args.manifest:
        p.error("SRC..., --out and --manifest are needed")
    formats = [f.strip().lower() for f in args.formats.split(",") if f.strip()]
    bad = [f for f in formats if f not in FORMATS]
    if not formats or bad:
        p.error(f"--formats: {', '.join(bad) or 'none given'}: choose from svg, png, pdf")
    args.formats = list(dict.fromkeys(formats))
    if args.workers is not None and args.workers < 1:
        p.error("--workers must be at least 1")
    if args.dashboard and args.scheduler:
        p.error("--dashboard is for a local cluster; the scheduler at --scheduler has its own")
    return args


def error(message: str) -> None:
    print(f"hgfilter.migrate: error: {printable(message)}", file=sys.stderr, flush=True)


def main(argv: Optional[Sequence[str]] = None) -> int:
    try:
        args = parse_args(argv)
    except SystemExit as e:
        return EXIT_USAGE if e.code not in (0, None) else 0
    if args.report is not None:
        return report(args.report, args.premis)

    def say(message: str) -> None:
        if not args.quiet:
            print(f"hgfilter.migrate: {printable(message)}", file=sys.stderr, flush=True)

    def say_always(message: str) -> None:
        print(f"hgfilter.migrate: {printable(message)}", file=sys.stderr, flush=True)

    # The cluster starts while the inputs are walked and named.
    cluster_of = Cluster(args)
    try:
        return _main(args, cluster_of, say, say_always)
    finally:
        cluster_of.close()


def _main(args, cluster_of: "Cluster", say, say_always) -> int:
    inputs, problems = collect(args.sources, lambda m: say("warning: " + m))
    for m in problems:
        error(m)
    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    plan(inputs, args.out, args.formats)
    options = {"formats": args.formats, "charset": args.charset, "out": printable(args.out),
               "search_dirs": [printable(os.path.abspath(d)) for d in args.search_dir],
               "version": hgfilter.__version__}
    key = options_key(options)
    try:
        manifest = Manifest(args.manifest, say_always)
    except OSError as e:
        error(f"cannot open the manifest {args.manifest}: {e.strerror or e}")
        return EXIT_FAILED
    try:
        status = migrate(args, inputs, options, key, manifest, say, cluster_of)
    finally:
        manifest.close()
    if problems:
        status = EXIT_FAILED
    if args.premis:
        write_premis(read_manifest(args.manifest), args.premis)
    return status


def migrate(args, inputs: List[Input], options: Dict[str, Any], key: str, manifest: Manifest, say,
            cluster_of: "Cluster") -> int:
    todo: List[Tuple[Input, int]] = []
    for i in inputs:
        path = i.absolute
        st = i.stat
        if st is not None and still_done(manifest.records.get(path), st, key):
            continue
        todo.append((i, st.st_mtime_ns if st is not None else None))
    skipped = len(inputs) - len(todo)
    if skipped:
        say(f"{skipped} of {len(inputs)} inputs already done in {args.manifest}: passed over")
    if not todo:
        say("nothing to convert")
    else:
        counts = {s: 0 for s in STATUSES}
        stop = None
        try:
            stop = run(todo, args, options, key, manifest, counts, say, cluster_of)
        except ManifestError as e:
            stop = str(e)
        not_done = len(todo) - sum(counts.values())
        try:
            if sum(counts.values()):
                manifest.rewrite()
        except ManifestError as e:
            stop = stop or str(e)
        if stop:
            error(f"{stop}; rerun to resume")
        if not args.quiet or not_done:
            line = (f"migrated {len(todo)} inputs: {counts['converted']} converted, {counts['damaged']} damaged, "
                    f"{counts['not-a-chart']} not charts, {counts['failed']} failed")
            if not_done:
                line += f", {not_done} not done (rerun to resume)"
            print(f"{line}; manifest {args.manifest}", file=sys.stderr if not_done else sys.stdout, flush=True)
        if not_done:
            return EXIT_FAILED
    # The status says what the manifest holds of these inputs: those this
    # run passed over as done count as much as those it converted.
    held = {(manifest.records.get(i.absolute) or {}).get("status") for i in inputs}
    if "failed" in held:
        return EXIT_FAILED
    if "damaged" in held:
        return EXIT_DAMAGED
    return EXIT_OK


def _grant_name(run_id: str) -> str:
    return f"hgfilter-{run_id}"


def _quiet_logs() -> None:
    """Dask's own logs off: what goes wrong is said once, by the run."""
    import logging
    prefixes = ("distributed", "tornado", "asyncio", "bokeh")
    for name in [*prefixes, *logging.root.manager.loggerDict]:
        if name.startswith(prefixes):
            logging.getLogger(name).setLevel(logging.CRITICAL)


class Unreachable(Exception):
    pass


class Cluster:
    """The run's cluster, connected to (or, without --scheduler, started)
    in a thread of its own from the start of the run, so that the walk and
    the output plan are not waited for before it (a local cluster takes
    about half a second to start)."""

    def __init__(self, args):
        self.args = args
        self.result: Any = None
        self.thread = threading.Thread(target=self._connect, name="hgfilter-cluster", daemon=True)
        self.thread.start()

    def _connect(self) -> None:
        try:
            self.result = self.connect(self.args)
        except BaseException as e:  # noqa: BLE001 - given to the run, which says it
            self.result = e

    @staticmethod
    def connect(args):
        from distributed import Client, LocalCluster
        _quiet_logs()
        cluster = None
        scratch = None
        where = args.scheduler
        try:
            if args.scheduler:
                client = Client(args.scheduler, timeout=30)
            else:
                from distributed import Nanny

                class LoopbackNanny(Nanny):
                    """A worker whose HTTP server (metrics, health) is on the
                    loopback address with no dashboard on it: without an
                    address of its own it listens on every interface."""

                    def __init__(self, *a, **kw):
                        kw["dashboard"] = False
                        super().__init__(*a, **kw)

                workers = args.workers or os.cpu_count() or 1
                # The workers' folders are the run's own, not a folder of /tmp
                # every run on the machine shares (and purges of others).
                scratch = tempfile.mkdtemp(prefix="hgfilter-migrate-")
                cluster = LocalCluster(local_directory=scratch, n_workers=workers, threads_per_worker=1,
                                       processes=True, host="127.0.0.1", worker_class=LoopbackNanny,
                                       worker_dashboard_address="127.0.0.1:0",
                                       dashboard_address=args.dashboard or "127.0.0.1:0",
                                       scheduler_kwargs={"dashboard": bool(args.dashboard)}, silence_logs=50)
                client = Client(cluster)
                where = cluster.scheduler_address
        except (OSError, TimeoutError) as e:
            if cluster is not None:
                cluster.close(timeout=10)
            if scratch is not None:
                shutil.rmtree(scratch, ignore_errors=True)
            raise Unreachable(f"cannot reach the scheduler at {where}: {e}") from None
        return client, cluster, scratch, where

    def get(self):
        """(client, cluster, scratch folder, address), once; Unreachable
        when there is no cluster."""
        self.thread.join()
        result, self.result = self.result, Unreachable("the cluster was already taken")
        if isinstance(result, BaseException):
            raise result
        return result

    def close(self) -> None:
        """Ends the cluster when the run did not take it."""
        try:
            client, cluster, scratch, _ = self.get()
        except BaseException:  # noqa: BLE001 - none to end
            return
        close_cluster(client, cluster, scratch)


def close_cluster(client, cluster, scratch) -> None:
    try:
        client.close(timeout=5)
    except Exception:  # noqa: BLE001 - the scheduler may be gone
        pass
    if cluster is not None:
        try:
            cluster.close(timeout=10)
        except Exception:  # noqa: BLE001
            pass
    if scratch is not None:
        shutil.rmtree(scratch, ignore_errors=True)


class _Batch:
    __slots__ = ("members", "attempt")

    def __init__(self, members: List[Tuple[Input, int]], attempt: int):
        self.members = members
        self.attempt = attempt


def run(todo: List[Tuple[Input, int]], args, options: Dict[str, Any], key: str, manifest: Manifest,
        counts: Dict[str, int], say, cluster_of: "Cluster") -> Optional[str]:
    """Converts `todo` on the cluster, recording each input as its batch
    comes back; returns why the run stopped short, or None."""
    from distributed import wait
    from concurrent.futures import CancelledError
    try:
        from distributed.scheduler import KilledWorker
    except ImportError:  # older layouts
        from distributed import KilledWorker  # type: ignore

    # The tasks by their module's name, so that workers import them rather
    # than receive a copy of this script's globals when it runs as __main__.
    from hgfilter.migrate import preflight as check_task, run_batch as task

    run_id = uuid.uuid4().hex[:16]
    grant = _grant_name(run_id)
    try:
        client, cluster, scratch, where = cluster_of.get()
    except Unreachable as e:
        return str(e)

    progress = Progress(len(todo), args.quiet)
    samples: Dict[str, str] = {}
    folders: List[Tuple[str, str]] = [("--out", args.out)]
    trees: Dict[str, bool] = {}
    for i, _ in todo:
        if i.root not in trees:
            trees[i.root] = os.path.isdir(i.root or ".")
        root = (i.absolute_root or os.getcwd()) if trees[i.root] else os.path.dirname(i.absolute)
        if root not in samples:
            samples[root] = i.absolute
            folders.append(("the source", root))
    folders += [("--search-dir", os.path.abspath(d)) for d in args.search_dir]
    tokens = make_tokens(run_id, folders, samples)
    versions = {k: v for k, v in hgfilter.versions().items() if k in ("package", "filter", "renderer")}

    queue: List[_Batch] = []
    slots = 0
    in_flight: Dict[Any, _Batch] = {}
    checks: Dict[Any, str] = {}
    good: Set[str] = set()
    seen: Set[str] = set()
    number = 0
    stop = None

    unwritten: List[Tuple[Dict[str, Any], bool]] = []
    common = {"out": args.out, "formats": args.formats, "search_dirs": [os.path.abspath(d) for d in args.search_dir],
              "charset": args.charset}

    def record(batch: _Batch, results: List[Dict[str, Any]], quiet: bool = False) -> List[Tuple[Input, int]]:
        """Makes the lines of a batch's inputs whose outputs check, to be
        written with the others that came back at once (write()); gives
        back the inputs to send again."""
        again = []
        checked = check_outputs([r if r.get("status") != "failed" else {} for r in results])
        for (i, mtime), result, wrong in zip(batch.members, results, checked):
            if wrong is not None:
                result = {**result, "status": "failed", "reason": wrong, "retry": True}
            if result.get("retry") and batch.attempt < ATTEMPTS:
                again.append((i, mtime))
                continue
            unwritten.append((record_line(run_id, i.absolute, mtime, result, options, key,
                                          batch.attempt), quiet))
        return again

    def write() -> None:
        """Appends the lines made, flushed to disk at once (one fsync for
        the batches that came back together), then reports them."""
        if not unwritten:
            return
        lines = list(unwritten)
        unwritten.clear()
        manifest.append([rec for rec, _ in lines])
        for rec, quiet in lines:
            counts[rec["status"]] += 1
            progress.step(rec["status"] == "failed")
            shown = printable(os.fsdecode(bytes.fromhex(rec["path_bytes"]))) if "path_bytes" in rec else rec["path"]
            if quiet:
                continue
            if rec["status"] == "failed":
                progress.clear()
                error(f"{shown}: {rec['reason']}")
            elif not args.quiet and (rec["status"] == "damaged" or rec["warnings"]):
                progress.clear()
                for w in rec["warnings"] or ["the data ended before the chart's end"]:
                    print(f"hgfilter.migrate: warning: {shown}: {w}", file=sys.stderr)

    def fail(batch: _Batch, reason: str, quiet: bool = False) -> None:
        record(batch, [{"status": "failed", "reason": reason}] * len(batch.members), quiet)

    def send(batches: List[_Batch]) -> None:
        """Sends batches in one submission: the client's cost per
        submission (it records the calling code each time) is paid once."""
        nonlocal number
        if not batches:
            return
        # Each batch as the one line its child reads: a bytes object, which
        # Dask sends as it is, with nothing inside to look through.
        jobs = [json.dumps([{"path": i.absolute, "tree": i.absolute_root, "below": i.below, "named": i.named,
                             "folder": i.folder, "stem": i.stem, "attempt": batch.attempt, **common}
                            for i, _ in batch.members]).encode() for batch in batches]
        keys = [f"hgfilter-{run_id}-{number + n}" for n in range(1, len(batches) + 1)]
        number += len(batches)
        futures = client.map(task, jobs, timeout=args.timeout, memory_mb=args.memory_limit, pure=False,
                             key=keys, resources={grant: 1}, retries=0)
        for future, batch in zip(futures, batches):
            in_flight[future] = batch

    def again(batch: _Batch, why: str) -> None:
        if batch.attempt >= ATTEMPTS:
            fail(batch, why)
        else:
            queue.append(_Batch(batch.members, batch.attempt + 1))

    def workers_now() -> Dict[str, int]:
        info = client.scheduler_info()
        return {a: w.get("nthreads", 1) for a, w in info.get("workers", {}).items()}

    pending = todo
    taken = 0  # pending[:taken] sent out
    sizes = [i.stat.st_size if i.stat is not None else 0 for i, _ in todo]
    base = budget = 0  # files and bytes of a batch, once the workers are known
    live: Dict[str, int] = {}
    refused_since = None
    last_look = 0.0
    lost_since = None
    try:
        while taken < len(pending) or queue or in_flight:
            now = time.monotonic()
            if client.status != "running":
                lost_since = lost_since or now
                if now - lost_since > 5 or client.status in ("closed", "closing", "failed"):
                    stop = f"lost the scheduler at {where}"
                    break
                time.sleep(0.2)
                continue
            lost_since = None
            if now - last_look >= 1.0 or not good:
                last_look = now
                try:
                    live = workers_now()
                except (OSError, TimeoutError, CancelledError):
                    continue
                for addr in set(live) - seen:
                    seen.add(addr)
                    f = client.submit(check_task, tokens, versions, grant, workers=[addr],
                                      allow_other_workers=False, pure=False,
                                      key=f"hgfilter-check-{run_id}-{addr}")
                    checks[f] = addr
                for addr in seen - set(live):
                    seen.discard(addr)
                    good.discard(addr)
                for f, addr in list(checks.items()):
                    if addr not in live:
                        f.cancel()
                        del checks[f]
                slots = sum(live[a] for a in good if a in live)
                progress.tick(len(good))
                if not live and not checks and cluster is None and time.monotonic() - progress.start > 3600:
                    stop = f"no worker joined the scheduler at {where} in an hour"
                    break
                # None of the workers there can take part: a local
                # cluster will have no others; a scheduler's may yet join.
                if seen and not good and not checks:
                    refused_since = refused_since or now
                    if cluster is not None or now - refused_since > REFUSED_WAIT:
                        stop = f"no worker of {where} can take part"
                        break
                else:
                    refused_since = None
            # Files go out in batches: one task per file would make the
            # scheduler's own work per task the limit for small charts, and
            # a batch's outputs are flushed to disk together.  Batches
            # shrink as the work runs out, so that at the end no worker has
            # a long one left while the others wait.
            if good and slots:
                window = max(4, slots * 4)
                # Topped up when half is back, so that each submission
                # sends many batches and every worker still has some queued.
                out_now: List[_Batch] = []
                while (len(in_flight) <= window // 2 or out_now) and len(in_flight) + len(out_now) < window and (
                        queue or taken < len(pending)):
                    if queue:
                        out_now.append(queue.pop(0))
                    else:
                        # At most `size` files, and about `budget` bytes of
                        # them: a large file goes alone, so that a few of
                        # them do not make one worker's batch the last.
                        if not base:
                            base = max(1, min(BATCH, len(pending) // (slots * 8)))
                            budget = max(BATCH_BYTES, sum(sizes) // (slots * 16))
                        size = min(base, max(-(-base // 8), -(-(len(pending) - taken) // (slots * 2))))
                        end, held = taken, 0
                        while end < min(taken + size, len(pending)) and (end == taken or held + sizes[end] <= budget):
                            held += sizes[end]
                            end += 1
                        out_now.append(_Batch(pending[taken:end], 1))
                        taken = end
                send(out_now)
            watched = list(in_flight) + list(checks)
            if not watched:
                time.sleep(0.2)
                continue
            try:
                done = wait(watched, timeout=1.0, return_when="FIRST_COMPLETED").done
            except TimeoutError:
                continue
            except (OSError, CancelledError):
                continue
            for future in done:
                if future in checks:
                    addr = checks.pop(future)
                    try:
                        lacks = future.result()
                    except CancelledError:
                        seen.discard(addr)
                        continue
                    except Exception as e:  # noqa: BLE001 - the worker could not even run the check
                        lacks = [f"cannot run the check ({type(e).__name__}: {e})"]
                    if lacks:
                        progress.clear()
                        say_worker(addr, lacks)
                    else:
                        good.add(addr)
                        slots = sum(live.get(a, 1) for a in good)
                    continue
                batch = in_flight.pop(future)
                try:
                    results = json.loads(future.result())
                except KilledWorker:
                    again(batch, "every worker that took it died")
                    continue
                except CancelledError:
                    if client.status != "running":
                        in_flight[future] = batch  # decided with the scheduler's fate
                        break
                    again(batch, "its work was cancelled")
                    continue
                except Exception as e:  # noqa: BLE001 - a batch's failure is its files' lines
                    again(batch, f"{type(e).__name__}: {e}")
                    continue
                finally:
                    future.release()
                resend = record(batch, results)
                if resend:
                    queue.append(_Batch(resend, batch.attempt + 1))
            write()
    except KeyboardInterrupt:
        stop = "interrupted"
    finally:
        progress.clear()
        if stop:
            # What was out when the run stopped is not to be had back.
            for future, batch in in_flight.items():
                future.release()
                fail(batch, stop, quiet=True)
            try:
                write()
            except ManifestError:
                pass
        remove_tokens(tokens)
        close_cluster(client, cluster, scratch)
    return stop


def say_worker(addr: str, lacks: List[str]) -> None:
    print(f"hgfilter.migrate: warning: worker {addr} {'; '.join(lacks)}: kept out of the run",
          file=sys.stderr, flush=True)


# ---- Reading a manifest ----------------------------------------------------------

def report(path: str, premis: Optional[str]) -> int:
    """Prints the counts of MANIFEST by outcome (the verdict on each file)
    and its failed inputs with their reasons; the exit status is the one
    a run over those inputs gives."""
    try:
        records = read_manifest(path)
    except OSError as e:
        error(f"cannot read the manifest {path}: {e.strerror or e}")
        return EXIT_FAILED
    by: Dict[str, int] = {}
    for rec in records.values():
        outcome = rec.get("outcome") or OUTCOMES.get(rec.get("status"), "failed")
        by[outcome] = by.get(outcome, 0) + 1
    print(f"{path}: {len(records)} inputs")
    known = ("clean", "partial", "damaged", "not a chart", "failed")
    for outcome in [*known, *sorted(set(by) - set(known))]:
        print(f"  {outcome}: {by.get(outcome, 0)}")
    failed = [(p, rec) for p, rec in records.items() if rec.get("status") == "failed"]
    if failed:
        print("failed:")
        for p, rec in sorted(failed, key=lambda x: os.fsencode(x[0])):
            print(f"  {printable(p)}: {rec.get('reason')}")
    if premis:
        write_premis(records, premis)
    if failed:
        return EXIT_FAILED
    known_outcomes = [o for o in by if o in known]
    return EXIT_DAMAGED if any(hgfilter._hgfilter.exit_status(o) == EXIT_DAMAGED for o in known_outcomes) else EXIT_OK


PREMIS = "http://www.loc.gov/premis/v3"


def premis_document(rec: Dict[str, Any]) -> bytes:
    """A PREMIS 3.0 document of one input: the file as an object with its
    fixity and format, its outputs likewise, the conversion as an event
    linking them, and the program that did it as the agent."""
    import xml.etree.ElementTree as ET
    ET.register_namespace("", PREMIS)
    ET.register_namespace("xsi", "http://www.w3.org/2001/XMLSchema-instance")

    def el(parent, name, text=None):
        e = ET.SubElement(parent, f"{{{PREMIS}}}{name}")
        if text is not None:
            e.text = str(text)
        return e

    def identifier(parent, kind, value):
        e = el(parent, f"{kind}Identifier")
        el(e, f"{kind}IdentifierType", "local")
        el(e, f"{kind}IdentifierValue", value)

    def file_object(path, sha256, size, format_name):
        obj = el(root, "object")
        obj.set("{http://www.w3.org/2001/XMLSchema-instance}type", "file")
        identifier(obj, "object", path)
        chars = el(obj, "objectCharacteristics")
        el(chars, "compositionLevel", 0)
        if sha256:
            fixity = el(chars, "fixity")
            el(fixity, "messageDigestAlgorithm", "SHA-256")
            el(fixity, "messageDigest", sha256)
        if size is not None:
            el(chars, "size", size)
        fmt = el(chars, "format")
        el(el(fmt, "formatDesignation"), "formatName", format_name or "unknown")
        el(obj, "originalName", path)
        return obj

    root = ET.Element(f"{{{PREMIS}}}premis", {"version": "3.0"})
    root.set("{http://www.w3.org/2001/XMLSchema-instance}schemaLocation",
             f"{PREMIS} http://www.loc.gov/standards/premis/v3/premis.xsd")
    source = rec["path"]
    file_object(source, rec.get("sha256"), rec.get("size"), rec.get("format"))
    names = {"svg": "image/svg+xml", "png": "image/png", "pdf": "application/pdf"}
    for o in rec.get("outputs") or []:
        file_object(o["path"], o.get("sha256"), o.get("bytes"), names.get(o.get("format"), o.get("format")))
    event = el(root, "event")
    event_id = f"{rec.get('run')}:{source}"
    identifier(event, "event", event_id)
    el(event, "eventType", rec.get("event") or "migration")
    el(event, "eventDateTime", rec.get("ended") or "")
    detail = el(event, "eventDetailInformation")
    el(detail, "eventDetail", f"hgfilter migration run {rec.get('run')} on {rec.get('host')}, options "
                              f"{json.dumps(rec.get('options'), sort_keys=True)}")
    outcome = el(event, "eventOutcomeInformation")
    el(outcome, "eventOutcome", rec.get("outcome") or rec.get("status"))
    notes = ([rec["reason"]] if rec.get("reason") else []) + list(rec.get("warnings") or [])
    for note in notes:
        el(el(outcome, "eventOutcomeDetail"), "eventOutcomeDetailNote", note)
    versions = rec.get("versions") or {}
    agent_id = f"hgfilter {versions.get('package', rec.get('version'))}"
    link = el(event, "linkingAgentIdentifier")
    el(link, "linkingAgentIdentifierType", "local")
    el(link, "linkingAgentIdentifierValue", agent_id)
    el(link, "linkingAgentRole", "executing program")
    for path, role in [(source, "source")] + [(o["path"], "outcome") for o in rec.get("outputs") or []]:
        link = el(event, "linkingObjectIdentifier")
        el(link, "linkingObjectIdentifierType", "local")
        el(link, "linkingObjectIdentifierValue", path)
        el(link, "linkingObjectRole", role)
    agent = el(root, "agent")
    identifier(agent, "agent", agent_id)
    el(agent, "agentName", "hgfilter")
    el(agent, "agentType", "software")
    el(agent, "agentVersion", f"package {versions.get('package')}, filter {versions.get('filter')}, "
                              f"renderer {versions.get('renderer')}")
    return ET.tostring(root, encoding="utf-8", xml_declaration=True)


def write_premis(records: Dict[str, Dict[str, Any]], folder: str) -> None:
    """One PREMIS document per input, named by the SHA-256 of its path's
    bytes (a name that is safe on any disk)."""
    os.makedirs(folder, exist_ok=True)
    for path, rec in records.items():
        name = hashlib.sha256(os.fsencode(path)).hexdigest()[:32] + ".premis.xml"
        target = os.path.join(folder, name)
        temporary = target + f".tmp-{os.getpid()}"
        with open(temporary, "wb") as f:
            f.write(premis_document(rec))
        os.replace(temporary, target)


if __name__ == "__main__":
    sys.exit(main())
