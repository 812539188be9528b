"""Migrate a whole archive of chart files on a Dask cluster.

    python3 -m hgfilter.migrate SRC... --out DIR --manifest FILE.jsonl
        [--formats svg,pdf,png] [--workers N | --scheduler ADDRESS]

Every file below the SRC folders (and every SRC file) is converted on the
cluster: a local cluster of N worker processes by default, or the workers of
the scheduler at ADDRESS (started with ``dask-scheduler`` and
``dask-worker ADDRESS``; every worker must see SRC and --out at the same
paths).  Outputs are named as ``hgfilter convert -r SRC... -o DIR`` names
them.  One JSON line per input is appended to the manifest as the input is
done: its path, size and SHA-256, format, sections, the files it names and
what became of each, the damage flag, its outputs with their SHA-256,
warnings, the tool's version, start and end times and its status:
"converted", "damaged" (converted, but the data ended early or a named file
was missing), "not-a-chart", or "failed" with the reason.

A rerun with the same manifest skips every input whose SHA-256 and options
are recorded as done (any status but "failed"), so an interrupted migration
resumes where it stopped; the manifest is then rewritten to hold one line
per input, the latest.

Files are converted in a child process of each worker thread, under a time
and a memory limit (--timeout per file, --memory-limit for the child): a
file that hangs or grows too large is stopped with its child and recorded as
failed, and the worker goes on with a new child.  A worker that dies has its
files retried on the others.  Exit status as the command's: 0 when every
input was converted (or is no chart), 4 when some were damaged, 1 when some
failed, 2 for a bad command line.
"""

from __future__ import annotations

import argparse
import datetime as _dt
import hashlib
import json
import os
import resource
import selectors
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Dict, Iterable, List, Optional, Sequence, Tuple

import hgfilter
from hgfilter._task import sha256_of, sync_folder

EXIT_OK, EXIT_FAILED, EXIT_USAGE, EXIT_DAMAGED = 0, 1, 2, 4
FORMATS = ("svg", "png", "pdf")
DONE = {"converted", "damaged", "not-a-chart"}


# ---- Inputs and output names ------------------------------------------------

class Input:
    __slots__ = ("path", "root", "below", "named", "folder", "stem", "size", "sha256")

    def __init__(self, path: str, root: str, below: str = "", named: bool = True):
        self.path = path
        self.root = root
        self.below = below
        self.named = named
        self.folder = ""
        self.stem = ""
        self.size = 0
        self.sha256 = ""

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
    for w in walked:
        try:
            st = os.stat(w["path"])
        except OSError as e:
            problems.append(f"error: {w['path']}: {e.strerror}")
            continue
        i = Input(w["path"], w["root"], w["below"], w["named"])
        i.size = st.st_size
        inputs.append(i)
    return inputs, [m[len("error: "):] if m.startswith("error: ") else m for m in problems]


def plan(inputs: List[Input], out: str, formats: Iterable[str]) -> None:
    """Names every input's outputs by the command's rule (the host's plan:
    ``hgfilter convert -r SRC... -o OUT``).  Inputs given twice are kept
    once; a name that clashes or would replace an input ends the run
    before anything is converted, as the command's does."""
    formats = list(formats)
    planned, warnings, errors = hgfilter._hgfilter.plan_outputs(
        [i.walked() for i in inputs], out, formats, any(f != "pdf" for f in formats))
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

def read_manifest(path: str) -> Dict[str, Dict[str, Any]]:
    """The latest line of every input recorded (lines cut short by an
    interruption are passed over)."""
    records: Dict[str, Dict[str, Any]] = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                try:
                    rec = json.loads(line)
                except ValueError:
                    continue
                if isinstance(rec, dict) and "path" in rec:
                    records[rec["path"]] = rec
    except FileNotFoundError:
        pass
    return records


def rewrite_manifest(path: str, records: Dict[str, Dict[str, Any]]) -> None:
    temporary = f"{path}.tmp-{os.getpid()}"
    with open(temporary, "w", encoding="utf-8") as f:
        for rec in records.values():
            f.write(json.dumps(rec, ensure_ascii=False) + "\n")
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, path)


def options_key(options: Dict[str, Any]) -> str:
    return hashlib.sha256(json.dumps(options, sort_keys=True).encode()).hexdigest()[:16]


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

    def convert(self, job: Dict[str, Any], timeout: float) -> Optional[Dict[str, Any]]:
        """The child's result, or None when it died or ran past `timeout`
        (it is then killed)."""
        try:
            self.process.stdin.write((json.dumps(job) + "\n").encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            return None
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


def run_batch(jobs: List[Dict[str, Any]], timeout: float, memory_mb: int) -> List[Dict[str, Any]]:
    """Converts a few files, one after the other (see run_file), then has
    their outputs flushed to disk before they are reported."""
    results = [run_file(job, timeout, memory_mb) for job in jobs]
    if any(r.get("outputs") for r in results):
        sync_folder(jobs[0]["out"])
    return results


def run_file(job: Dict[str, Any], timeout: float, memory_mb: int) -> Dict[str, Any]:
    """Converts one file in this worker thread's child under the limits;
    returns its manifest line's result fields."""
    started = _now()
    worker = None
    try:
        from distributed import get_worker
        worker = get_worker().address
    except (ImportError, ValueError):
        pass
    child = getattr(_children, "child", None)
    if child is None or not child.alive() or child.memory_mb != memory_mb:
        child = _children.child = _Child(memory_mb)
    try:
        result = child.convert(job, timeout)
        if result is None:
            result = {"status": "failed", "reason": child.why_it_ended()}
            _children.child = None
    except TimeoutError:
        result = {"status": "failed", "reason": f"took longer than the limit of {timeout:g} s"}
        _children.child = None
    result.update(started=started, ended=_now(), worker=worker)
    return result


# ---- The run ----------------------------------------------------------------------

class Progress:
    def __init__(self, total: int, quiet: bool):
        self.total, self.done, self.start = total, 0, time.monotonic()
        self.terminal = sys.stderr.isatty() and not quiet

    def step(self) -> None:
        self.done += 1
        if self.terminal:
            rate = self.done / max(time.monotonic() - self.start, 1e-6)
            sys.stderr.write(f"\r{self.done}/{self.total} files, {rate:.1f} files/s")
            sys.stderr.flush()

    def clear(self) -> None:
        if self.terminal and self.done:
            sys.stderr.write("\r\033[K")


def parse_args(argv: Optional[Sequence[str]]) -> argparse.Namespace:
    p = argparse.ArgumentParser(prog="python3 -m hgfilter.migrate",
                                description="Convert every chart below SRC on a Dask cluster, "
                                            "with a manifest line per input.")
    p.add_argument("sources", nargs="+", metavar="SRC", help="chart files or folders of them")
    p.add_argument("--out", required=True, metavar="DIR", help="folder the outputs go to")
    p.add_argument("--manifest", required=True, metavar="FILE", help="JSON Lines manifest, appended to")
    p.add_argument("--formats", default="svg", help="comma-separated: svg, png, pdf (default svg)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, default=None, metavar="N",
                       help="worker processes of a local cluster (default: the machine's cores)")
    where.add_argument("--scheduler", metavar="ADDRESS", help="a running Dask scheduler, e.g. tcp://host:8786")
    p.add_argument("--search-dir", action="append", default=[], metavar="DIR",
                   help="also look for the files a chart names in DIR (repeatable)")
    p.add_argument("--charset", default="CP437", help="single-byte character set of chart text")
    p.add_argument("--timeout", type=float, default=600, metavar="S", help="seconds per file (default 600)")
    p.add_argument("--memory-limit", type=int, default=4096, metavar="MB",
                   help="memory per file in MB (default 4096)")
    p.add_argument("-q", "--quiet", action="store_true", help="errors only")
    args = p.parse_args(argv)
    formats = [f.strip().lower() for f in args.formats.split(",") if f.strip()]
    bad = [f for f in formats if f not in FORMATS]
    if not formats or bad:
        p.error(f"--formats: {', '.join(bad) or 'none given'}: choose from svg, png, pdf")
    args.formats = list(dict.fromkeys(formats))
    if args.workers is not None and args.workers < 1:
        p.error("--workers must be at least 1")
    return args


def main(argv: Optional[Sequence[str]] = None) -> int:
    try:
        args = parse_args(argv)
    except SystemExit as e:
        return EXIT_USAGE if e.code not in (0, None) else 0

    def say(message: str) -> None:
        if not args.quiet:
            print(f"hgfilter.migrate: {message}", file=sys.stderr)

    inputs, problems = collect(args.sources, lambda m: say("warning: " + m))
    for m in problems:
        print(f"hgfilter.migrate: error: {m}", file=sys.stderr)
    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    plan(inputs, args.out, args.formats)
    options = {"formats": args.formats, "charset": args.charset,
               "search_dirs": [os.path.abspath(d) for d in args.search_dir], "version": hgfilter.__version__}
    key = options_key(options)

    records = read_manifest(args.manifest)
    with ThreadPoolExecutor(max_workers=8) as pool:
        for i, digest in zip(inputs, pool.map(sha256_of, inputs)):
            i.sha256 = digest
    todo = []
    for i in inputs:
        rec = records.get(os.path.abspath(i.path))
        if rec and rec.get("sha256") == i.sha256 and rec.get("options_key") == key and rec.get("status") in DONE:
            continue
        todo.append(i)
    skipped = len(inputs) - len(todo)

    counts = {"converted": 0, "damaged": 0, "not-a-chart": 0, "failed": 0}
    if todo:
        counts = run(todo, args, options, key, records, say)
    if skipped and not args.quiet:
        say(f"{skipped} of {len(inputs)} inputs already done in {args.manifest}: passed over")
    if not todo:
        say("nothing to convert")
    else:
        rewrite_manifest(args.manifest, records)
        if not args.quiet:
            print(f"migrated {len(todo)} inputs: {counts['converted']} converted, {counts['damaged']} damaged, "
                  f"{counts['not-a-chart']} not charts, {counts['failed']} failed; manifest {args.manifest}")
    if problems or counts["failed"]:
        return EXIT_FAILED
    if counts["damaged"]:
        return EXIT_DAMAGED
    return EXIT_OK


def run(todo: List[Input], args, options: Dict[str, Any], key: str,
        records: Dict[str, Dict[str, Any]], say) -> Dict[str, int]:
    import logging
    from distributed import Client, LocalCluster, as_completed
    from concurrent.futures import CancelledError
    try:
        from distributed.scheduler import KilledWorker
    except ImportError:  # older layouts
        from distributed import KilledWorker  # type: ignore

    # The task by its module's name, so that workers import it rather than
    # receive a copy of this script's globals when it runs as __main__.
    from hgfilter.migrate import run_batch as task

    logging.getLogger("distributed").setLevel(logging.ERROR)
    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        workers = args.workers or os.cpu_count() or 1
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
    counts = {"converted": 0, "damaged": 0, "not-a-chart": 0, "failed": 0}
    progress = Progress(len(todo), args.quiet)

    def record(i: Input, result: Dict[str, Any], manifest) -> None:
        rec = {"path": os.path.abspath(i.path), "size": i.size, "sha256": i.sha256}
        rec.update(result)
        rec.update(tool="hgfilter", version=hgfilter.__version__, options=options, options_key=key)
        records[rec["path"]] = rec
        manifest.write(json.dumps(rec, ensure_ascii=False) + "\n")
        manifest.flush()
        counts[rec["status"]] = counts.get(rec["status"], 0) + 1
        if rec["status"] == "failed":
            progress.clear()
            print(f"hgfilter.migrate: error: {i.path}: {rec.get('reason')}", file=sys.stderr)
        elif not args.quiet and (rec["status"] == "damaged" or rec.get("warnings")):
            progress.clear()
            for w in rec.get("warnings") or ["the data ended before the chart's end"]:
                print(f"hgfilter.migrate: warning: {i.path}: {w}", file=sys.stderr)
        progress.step()

    try:
        # Files go out in small batches: one task per file would make the
        # scheduler's own work per task the limit for small charts.
        slots = max(1, sum(client.nthreads().values()))
        size = max(1, min(16, len(todo) // (slots * 8)))
        groups = [todo[start:start + size] for start in range(0, len(todo), size)]
        jobs = [[{"path": os.path.abspath(i.path), "tree": i.root, "below": i.below,
                  "folder": i.folder, "stem": i.stem, "out": args.out,
                  "formats": args.formats, "search_dirs": options["search_dirs"], "charset": args.charset}
                 for i in group] for group in groups]
        # One submission for every batch: the client's cost per submission
        # (it records the calling code each time) is paid once.
        futures = client.map(task, jobs, timeout=args.timeout, memory_mb=args.memory_limit, pure=False,
                             key=[f"hgfilter-{n}-{g[0].sha256[:12]}" for n, g in enumerate(groups)])
        batches: Dict[str, List[Input]] = {f.key: g for f, g in zip(futures, groups)}
        with open(args.manifest, "a", encoding="utf-8") as manifest:
            for future in as_completed(futures):
                group = batches[future.key]
                try:
                    results = future.result()
                except KilledWorker:
                    results = [{"status": "failed", "reason": "every worker that took it died", "started": None,
                                "ended": _now(), "worker": None}] * len(group)
                except CancelledError:
                    continue
                except Exception as e:  # noqa: BLE001 - a batch's failure is its files' lines
                    results = [{"status": "failed", "reason": f"{type(e).__name__}: {e}", "started": None,
                                "ended": _now(), "worker": None}] * len(group)
                for i, result in zip(group, results):
                    record(i, result, manifest)
    finally:
        progress.clear()
        client.close()
        if cluster is not None:
            cluster.close()
    return counts


if __name__ == "__main__":
    sys.exit(main())
