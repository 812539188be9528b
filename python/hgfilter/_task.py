"""The files of a migration, converted in a process of their own.

``python3 -m hgfilter._task`` reads one JSON job per line on standard input,
converts each file and writes one JSON result per line on standard output.
The migration keeps one such child per worker thread, so that a time or
memory limit can stop one file without harming the worker (the child is
killed and a new one started for the next file), and so that a crash in one
file is only that file's failure.  The child ends after a file that ran out
of memory (its result says "spent"), since what it holds then is not to be
trusted.  A line may hold a whole batch, answered a line per file.

Paths travel as ``str`` with surrogate escapes (``os.fsdecode``), which JSON
carries as ``\\udcXX``: the bytes of a name from an old disk arrive intact.
"""

from __future__ import annotations

import functools
import hashlib
import json
import os
import socket
import sys
import warnings
from typing import Any, Callable, Dict, List, Optional, Sequence, Set, Tuple

import hgfilter

EXIT_DAMAGED = 4  # the command's status for a file converted but partial or damaged

_CHUNK = 1 << 20


def sha256_of(path: Any) -> str:
    """The SHA-256 of a file: a path, or an input of the host's walk
    (migrate.Input), read as the conversion reads it (beneath its tree)."""
    return digest_of(path)[0]


def digest_of(path: Any) -> Tuple[str, os.stat_result]:
    """The SHA-256 of a file, and its state when read: a path, or an input
    of the host's walk (a dict as migrate.Input.walked() gives, or the
    Input), read as the conversion reads it (beneath its tree)."""
    h = hashlib.sha256()
    walked = path.walked() if hasattr(path, "walked") else path if isinstance(path, dict) else None
    if walked is not None:
        hgfilter._load()
        stream = os.fdopen(hgfilter._hgfilter.open_input(walked), "rb")
    else:
        stream = open(path, "rb")
    with stream as f:
        st = os.fstat(f.fileno())
        while True:
            block = f.read(_CHUNK)
            if not block:
                return h.hexdigest(), st
            h.update(block)


def fingerprint(st: os.stat_result) -> Tuple[int, int, int, int]:
    """What says a file is still the one read: its identity, size and
    modification time."""
    return (st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)


def host_text(record: Dict[str, Any], key: str, path: Optional[str]) -> None:
    """record[key] = the path as UTF-8; when its bytes are not UTF-8, each
    byte outside a well-formed sequence is U+FFFD there and the exact bytes
    go beside it in hex under key + "_bytes", as the command's JSON does."""
    if path is None:
        record[key] = None
        return
    raw = os.fsencode(path)
    try:
        record[key] = raw.decode("utf-8")
    except UnicodeDecodeError:
        record[key] = raw.decode("utf-8", "replace")
        record[key + "_bytes"] = raw.hex()


def path_of(record: Dict[str, Any], key: str = "path") -> Optional[str]:
    """The path host_text() wrote, as os.fsdecode() gives it."""
    raw = record.get(key + "_bytes")
    if raw:
        return os.fsdecode(bytes.fromhex(raw))
    return record.get(key)


def printable(text: str) -> str:
    """Text with surrogate escapes (bytes that are not UTF-8) shown as
    \\xNN, so that it can go to any terminal or JSON."""
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")


def _temporaries(folder: str, start: str) -> List[Tuple[str, int]]:
    """(name, writer's process id) of the output temporaries in `folder`
    whose names begin with `start` (the writer names them
    ".NAME.tmp-PID-N-RANDOM")."""
    found = []
    try:
        with os.scandir(folder or ".") as entries:
            for entry in entries:
                if not entry.name.startswith(start) or ".tmp-" not in entry.name:
                    continue
                pid = entry.name.rsplit(".tmp-", 1)[1].split("-", 1)[0]
                if pid.isdigit():
                    found.append((entry.name, int(pid)))
    except OSError:
        pass
    return found


def _unlink(path: str) -> None:
    try:
        os.unlink(path)
    except OSError:
        pass


def remove_temporaries(folder: str, pid: int) -> None:
    """Removes what converting process `pid`, stopped, left in `folder`."""
    for name, writer in _temporaries(folder, "."):
        if writer == pid:
            _unlink(os.path.join(folder, name))


def remove_stale_temporaries(folder: str) -> None:
    """Removes the output temporaries in `folder` that a converting process
    no longer alive left (killed with its whole machine or cluster, it
    could not remove them itself)."""
    for name, writer in _temporaries(folder, "."):
        if writer != os.getpid() and not _alive(writer):
            _unlink(os.path.join(folder, name))


def _alive(pid: int) -> bool:
    """Whether process `pid` is running: one killed but not yet reaped (a
    zombie, whose parent was killed with it) is not."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except OSError:
        return True  # someone else's
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] not in (b"Z", b"X")
    except (OSError, IndexError):
        return True


# The output folders this process made or found, and those it cleared of
# stale temporaries: each looked at once, not at every output (a flat
# folder of many files would otherwise be listed for each).
_made_folders: Set[str] = set()
_cleared_folders: Set[str] = set()


def _prepare(folder: str, again: bool) -> None:
    """Makes `folder` when it is missing, and removes the stale temporaries
    in it the first time this process writes there, and again for a file
    sent out again (its last writer may have been lost with them)."""
    if folder not in _made_folders:
        os.makedirs(folder, exist_ok=True)
        _made_folders.add(folder)
    if again or folder not in _cleared_folders:
        remove_stale_temporaries(folder)
        _cleared_folders.add(folder)


def _stage(path: str, data: bytes, inputs: Sequence[str]) -> Optional[List[str]]:
    """Writes as the command writes an output (the host's protocol: a
    temporary file in the same folder, so that no partial output stands
    under the name; a device or FIFO written into, a link's target
    written), never over one of `inputs`, but leaves the temporary to be
    renamed into place (place()) once the whole batch is flushed to disk:
    one flush of the file system for a batch instead of a wait for every
    file.  [temporary, final name], or None when written straight into."""
    staged = hgfilter._hgfilter.stage_output(path, data, inputs)
    return list(staged) if staged is not None else None


def place(result: Dict[str, Any]) -> None:
    """Renames the staged outputs of a file's result into place (once the
    file system is flushed); an output that cannot be placed makes the
    file failed, its other temporaries removed."""
    inputs = result.pop("inputs", [])
    outputs = result.get("outputs") or []
    staged = [o.pop("staged", None) for o in outputs]
    try:
        for s in staged:
            if s is not None:
                hgfilter._hgfilter.place_output(s[0], s[1], inputs)
    except OSError as e:
        for s in staged:
            if s is not None:
                _unlink(s[0])
        result.update(status="failed", reason=str(e), outputs=[])


@functools.lru_cache(maxsize=None)
def _syncfs():
    """libc's syncfs, looked up once."""
    import ctypes
    return ctypes.CDLL(None, use_errno=True).syncfs


def sync_folder(folder: str) -> None:
    """Flushes the file system that holds `folder` (syncfs), or everything
    when the call is not to be had."""
    try:
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    except OSError:
        os.sync()
        return
    try:
        if _syncfs()(fd) != 0:
            os.sync()
    except (OSError, AttributeError):
        os.sync()
    finally:
        os.close(fd)


def _drawn(draw: Callable[[], bytes], out: str, notes: List[str]) -> bytes:
    """The bytes `draw` returns; what it drew short of (its OutputWarnings)
    goes into `notes` as "OUT: note", as the command warns of it."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", hgfilter.OutputWarning)
        data = draw()
    for w in caught:
        if isinstance(w.message, hgfilter.OutputWarning):
            notes.append(f"{out}: {w.message.note}")
        else:
            warnings.warn_explicit(w.message, w.category, w.filename, w.lineno)
    return data


class Changed(Exception):
    """The input changed while it was converted."""


def provenance() -> Dict[str, Any]:
    """Where and with what a file is converted."""
    v = hgfilter.versions()
    return {"host": socket.gethostname(),
            "versions": {"package": v["package"], "filter": v["filter"], "renderer": v["renderer"]}}


def convert(job: Dict[str, Any]) -> Dict[str, Any]:
    """Converts one file: job has path, tree, below, named, folder, stem,
    formats, search_dirs, charset.  Returns the result fields of the file's
    manifest line: the SHA-256 and size of the bytes read here, what was
    made of them."""
    path = job["path"]
    result: Dict[str, Any] = {"sha256": None, "size": None, "format": None, "sections": 0, "named_files": [],
                              "damaged": False, "outputs": [], "warnings": []}
    # A file of the walk is opened beneath its tree (tree, below).
    tree, below = job.get("tree", ""), job.get("below", "")
    hgfilter._load()
    walked = {"path": path, "root": tree, "below": below, "named": job.get("named", True)}
    result["sha256"], before = digest_of(walked if tree else path)
    result["size"] = before.st_size

    def unchanged() -> None:
        # Nothing is recorded of an input that changed under the read.
        if fingerprint(os.stat(path)) != fingerprint(before):
            raise Changed("the file changed while it was converted")

    if hgfilter._translate(lambda: hgfilter._hgfilter.identify(path, tree, below), path) is None:
        unchanged()
        result["status"] = "not-a-chart"
        return result
    doc = hgfilter.Document(hgfilter._translate(lambda: hgfilter._hgfilter.open(
        path, list(job.get("search_dirs", [])), job.get("charset", "CP437"), tree, below), path))
    result["format"] = doc.format
    charts = [s for s in doc.sections if not s.no_chart]
    result["sections"] = len(charts)
    named = [{"name": f.name, "fate": f.fate, "role": f.role, "path": f.path, "reason": f.reason, "sha256": None}
             for f in doc.named_files]
    for entry in named:
        if entry["path"] is not None and entry["fate"] == "opened":
            entry["sha256"] = _named_sha256(entry["path"])
    result["named_files"] = named
    result["warnings"] = doc.warnings
    # The verdict is the host's (Document.outcome): clean, partial or damaged.
    result["outcome"] = doc.outcome
    result["reasons"] = [{"kind": k, "detail": d} for k, d in doc.reasons]
    # Recorded as "damaged" when the command would exit 4 for it.
    result["damaged"] = hgfilter._hgfilter.exit_status(doc.outcome) == EXIT_DAMAGED
    if not charts or doc.outcome == "failed":
        unchanged()
        result["status"] = "failed"
        result["reason"] = "no chart to convert"
        return result
    pieces: List[Tuple[str, str, bytes]] = []
    for fmt in job["formats"]:
        # Named as the command names them (the host's rule): a section's
        # own number, so a missing chart leaves a gap.
        if not hgfilter._hgfilter.writes_section_files(fmt):
            out = hgfilter._hgfilter.output_path(job["folder"], job["stem"], fmt, doc.section_count, 1)
            pieces.append((out, fmt, _drawn(doc.pdf, out, result["warnings"])))
        else:
            for section in charts:
                out = hgfilter._hgfilter.output_path(job["folder"], job["stem"], fmt, doc.section_count,
                                                     section.index)
                data = section.svg().encode("utf-8") if fmt == "svg" else _drawn(section.png, out,
                                                                                  result["warnings"])
                pieces.append((out, fmt, data))
    unchanged()
    inputs = [path] + [f["path"] for f in named if f["fate"] == "opened" and f["path"]]
    _prepare(job["folder"] or ".", job.get("attempt", 1) > 1)
    try:
        for out, fmt, data in pieces:
            result["outputs"].append({"path": out, "format": fmt, "bytes": len(data),
                                      "sha256": hashlib.sha256(data).hexdigest(),
                                      "staged": _stage(out, data, inputs)})
    except BaseException:
        # Nothing of a file that failed is left to be placed.
        for o in result["outputs"]:
            if o["staged"] is not None:
                _unlink(o["staged"][0])
        raise
    result["inputs"] = inputs
    result["status"] = "damaged" if result["damaged"] else "converted"
    return result


# The SHA-256 of the files charts name (a palette most charts of a folder
# share), by what says a file is the one hashed: device, identity, size
# and times.
_named_digests: Dict[Tuple[int, int, int, int, int], str] = {}


def _named_sha256(path: str) -> Optional[str]:
    try:
        st = os.stat(path)
        key = (st.st_dev,) + fingerprint(st)
        known = _named_digests.get(key)
        if known is None:
            known, after = digest_of(path)
            if (after.st_dev,) + fingerprint(after) == key:
                if len(_named_digests) > 10000:
                    _named_digests.clear()
                _named_digests[key] = known
        return known
    except OSError:
        return None


def convert_reported(job: Dict[str, Any]) -> Tuple[Dict[str, Any], bool]:
    """convert(job), or the failure it met; and whether this process is
    spent (ran out of memory: what it holds is not to be trusted)."""
    try:
        return convert(job), False
    except hgfilter.Error as e:
        return {"status": "failed", "reason": e.cause}, False
    except Changed as e:
        return {"status": "failed", "reason": str(e), "retry": True}, False
    except MemoryError:
        return {"status": "failed", "reason": "ran out of memory", "spent": True}, True
    except OSError as e:
        return {"status": "failed", "reason": f"{e.filename or job['path']}: {e.strerror or e}"}, False


def main() -> int:
    # A line is one job, or a list of them (a batch, whose results come
    # one line each as every file is done, so that the parent's time limit
    # is still per file).  The whole line is read before any result is
    # written: the parent, which writes it, never waits on a full pipe.
    for line in sys.stdin:
        if not line.strip():
            continue
        jobs = json.loads(line)
        for job in jobs if isinstance(jobs, list) else [jobs]:
            result, spent = convert_reported(job)
            sys.stdout.write(json.dumps(result) + "\n")
            sys.stdout.flush()
            if spent:
                return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
