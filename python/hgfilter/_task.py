"""The files of a migration, converted in a process of their own.

``python3 -m hgfilter._task`` reads one JSON job per line on standard input,
converts each file and writes one JSON result per line on standard output.
The migration keeps one such child per worker thread, so that a time or
memory limit can stop one file without harming the worker (the child is
killed and a new one started for the next file), and so that a crash in one
file is only that file's failure.  The child ends after a file that ran out
of memory, since what it holds then is not to be trusted.
"""

from __future__ import annotations

import hashlib
import json
import os
import sys
import warnings
from typing import Any, Callable, Dict, List, Sequence

import hgfilter

_CHUNK = 1 << 20


def sha256_of(path: Any) -> str:
    """The SHA-256 of a file: a path, or an input of the host's walk
    (migrate.Input), read as the conversion reads it (beneath its tree)."""
    h = hashlib.sha256()
    if hasattr(path, "walked"):
        hgfilter._load()
        stream = os.fdopen(hgfilter._hgfilter.open_input(path.walked()), "rb")
    else:
        stream = open(path, "rb")
    with stream as f:
        while True:
            block = f.read(_CHUNK)
            if not block:
                return h.hexdigest()
            h.update(block)


def _write(path: str, data: bytes, inputs: Sequence[str] = ()) -> None:
    """Writes as the command writes an output (the host's protocol: a
    temporary file in the same folder, renamed into place once complete, so
    that no partial output stands under the name; a device or FIFO written
    into, a link's target written), never over one of `inputs`.
    The data reaches the disk at the sync that ends the file's batch
    (sync_folder), before the manifest records the file: one flush of the
    file system for a batch instead of a wait for every file."""
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    hgfilter._hgfilter.write_output(path, data, inputs)


def output_path(folder: str, stem: str, fmt: str, sections: int, number: int) -> str:
    """FOLDER/STEM.EXT, or FOLDER/STEM-N.EXT for section N of a file of
    several sections (SVG, PNG); a PDF holds every section."""
    name = stem
    if fmt != "pdf" and sections > 1:
        name += f"-{number}"
    return os.path.join(folder, f"{name}.{fmt}")


def sync_folder(folder: str) -> None:
    """Flushes the file system that holds `folder` (syncfs), or everything
    when the call is not to be had."""
    try:
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    except OSError:
        os.sync()
        return
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.syncfs(fd) != 0:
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


def convert(job: Dict[str, Any]) -> Dict[str, Any]:
    """Converts one file: job has path, folder, stem, formats, search_dirs,
    charset.  Returns the result fields of the file's manifest line."""
    path = job["path"]
    result: Dict[str, Any] = {"format": None, "sections": 0, "named_files": [], "damaged": False,
                              "outputs": [], "warnings": []}
    # A file of the walk is opened beneath its tree (tree, below).
    tree, below = job.get("tree", ""), job.get("below", "")
    hgfilter._load()
    if hgfilter._translate(lambda: hgfilter._hgfilter.identify(path, tree, below), path) is None:
        result["status"] = "not-a-chart"
        return result
    doc = hgfilter.Document(hgfilter._translate(lambda: hgfilter._hgfilter.open(
        path, list(job.get("search_dirs", [])), job.get("charset", "CP437"), tree, below), path))
    result["format"] = doc.format
    charts = [s for s in doc.sections if not s.no_chart]
    result["sections"] = len(charts)
    result["named_files"] = [{"name": f.name, "fate": f.fate, "role": f.role, "path": f.path, "reason": f.reason}
                             for f in doc.named_files]
    result["warnings"] = doc.warnings
    # The verdict is the host's (Document.outcome): clean, partial or damaged.
    result["outcome"] = doc.outcome
    result["reasons"] = [{"kind": k, "detail": d} for k, d in doc.reasons]
    result["damaged"] = doc.outcome in ("partial", "damaged")
    if not charts or doc.outcome == "failed":
        result["status"] = "failed"
        result["reason"] = "no chart to convert"
        return result
    for fmt in job["formats"]:
        if fmt == "pdf":
            out = output_path(job["folder"], job["stem"], fmt, len(charts), 1)
            pieces = [(out, _drawn(doc.pdf, out, result["warnings"]))]
        else:
            pieces = []
            for number, section in enumerate(charts, 1):
                out = output_path(job["folder"], job["stem"], fmt, len(charts), number)
                data = section.svg().encode("utf-8") if fmt == "svg" else _drawn(section.png, out,
                                                                                  result["warnings"])
                pieces.append((out, data))
        for out, data in pieces:
            _write(out, data, [path] + [f.path for f in doc.named_files if f.fate == "opened" and f.path])
            result["outputs"].append({"path": out, "format": fmt, "bytes": len(data),
                                      "sha256": hashlib.sha256(data).hexdigest()})
    result["status"] = "damaged" if result["damaged"] else "converted"
    return result


def main() -> int:
    for line in sys.stdin:
        if not line.strip():
            continue
        job = json.loads(line)
        spent = False
        try:
            result = convert(job)
        except hgfilter.Error as e:
            result = {"status": "failed", "reason": e.cause}
        except MemoryError:
            result = {"status": "failed", "reason": "ran out of memory"}
            spent = True
        except OSError as e:
            result = {"status": "failed", "reason": f"{e.filename or job['path']}: {e.strerror or e}"}
        sys.stdout.write(json.dumps(result) + "\n")
        sys.stdout.flush()
        if spent:
            return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
