"""Read old chart files and presentations, and draw them as SVG, PNG and PDF.

    >>> import hgfilter
    >>> hgfilter.identify("examples/bars.ch3")
    'Harvard Graphics 3.x Chart'
    >>> doc = hgfilter.open("examples/two-charts.ch3")
    >>> [s.name for s in doc.sections]
    ['First', 'Second']
    >>> svg = doc.sections[0].svg()          # str
    >>> png = doc.sections[0].png(width=800) # bytes
    >>> pdf = doc.pdf()                      # bytes, a page per section

Paths are taken as ``str``, ``bytes`` or path-like objects and reach the
file system as the bytes they stand for (``os.fsencode``), so names from
old disks in a DOS code page work; paths given back are ``str`` as
``os.fsdecode`` gives them (bytes that are not UTF-8 kept as surrogate
escapes: ``os.fsencode(doc.path)`` is the file's name as it is on disk).

The filter library is loaded from this package's folder (or from the file
named by the HGFILTER_LIB environment variable).  Reading and drawing
release the interpreter's lock, so threads convert files in parallel.
"""

from __future__ import annotations

import os as _os
import warnings as _warnings
from dataclasses import dataclass as _dataclass
from typing import Any, Dict, List, Optional, Sequence, Tuple

from . import _hgfilter

__all__ = ["Error", "OutputWarning", "Document", "Section", "NamedFile", "Item", "identify", "open", "versions",
           "__version__"]

__version__ = "0.1.0"


class Error(Exception):
    """A file that could not be read or converted.

    ``path`` is the file, ``cause`` what went wrong with it.
    """

    def __init__(self, path: str, cause: str):
        super().__init__(f"{path}: {cause}")
        self.path = path
        self.cause = cause


class OutputWarning(UserWarning):
    """A PNG or PDF drawn short of or otherwise than the chart asks: text
    too large to draw left out, or pages of too many items for vector
    drawing put in as images.  The bytes are still returned; the hgfilter
    command prints the same as warnings.

    ``path`` is the chart file, ``section`` the section's number as the
    command counts it, from 1 (None for a PDF of the whole document),
    ``note`` what happened.
    """

    def __init__(self, path: str, section: Optional[int], note: str):
        where = path if section is None else f"{path} section {section}"
        super().__init__(f"{where}: {note}")
        self.path = path
        self.section = section
        self.note = note


def _warn(path: str, section: Optional[int], notes: Sequence[str]) -> None:
    for note in notes:
        _warnings.warn(OutputWarning(path, section, note), stacklevel=3)


def _load() -> None:
    if _hgfilter.filter_path():
        return
    path = _os.environ.get("HGFILTER_LIB") or _os.path.join(
        _os.path.dirname(_os.path.abspath(__file__)), "libhgfilter.so")
    _hgfilter.load_filter(_os.fsencode(path))


def _fspath(path: Any) -> bytes:
    """A path given as str, bytes or path-like, as the bytes the file
    system gets."""
    return _os.fsencode(path)


def _shown(path: Any) -> str:
    return _os.fsdecode(path)


def versions() -> Dict[str, str]:
    """The package's, the renderer's and the loaded filter library's
    versions (the library's is its build date and time), and the library's
    file: what a record of a conversion names as the code that made it."""
    _load()
    v = dict(_hgfilter.versions())
    v["package"] = __version__
    v["filter_path"] = _hgfilter.filter_path()
    return v


def _translate(call, path: str):
    try:
        return call()
    except _hgfilter._DocumentError as e:
        if len(e.args) == 2:
            raise Error(e.args[0], e.args[1]) from None
        raise Error(path, str(e)) from None


@_dataclass(frozen=True)
class NamedFile:
    """A file the chart names (a palette, a presentation's chart), once, by
    the name it stored, and what became of it: ``fate`` is "opened",
    "not found" or "refused"; ``role`` "palette" or "chart"; ``path`` the
    file opened, ``reason`` why not."""

    name: str
    fate: str
    path: Optional[str]
    reason: Optional[str]
    role: str


@_dataclass(frozen=True)
class Item:
    """One item of a section's drawing: its numeric ``id``, its ``name``
    ("pen", "polyline", "text"...) and its decoded ``fields``."""

    id: int
    name: str
    fields: Dict[str, Any]
    problem: Optional[str] = None

    @property
    def malformed(self) -> bool:
        """True when the payload breaks its item's size rule (``problem``
        says how); ``fields`` then hold what its bytes give."""
        return self.problem is not None


class Section:
    """One section of a document: a chart, or one chart of a presentation."""

    def __init__(self, raw: Any, path: str):
        self._raw = raw
        self._path = path

    @property
    def index(self) -> int:
        """The section's number as the command counts it: 1 for the file's
        first section; in a presentation its chart's place in the list, so
        that a chart that cannot be had leaves a gap."""
        return self._raw.index

    @property
    def name(self) -> str:
        """The section's name as the file gives it ("" when it has none)."""
        return self._raw.name

    @property
    def no_chart(self) -> bool:
        """True for a presentation section that has no chart to show."""
        return self._raw.no_chart

    @property
    def bounds(self) -> Tuple[float, float, float, float]:
        """(left, bottom, right, top) of the part of the chart plane the
        section shows, in chart units (y upward)."""
        return self._raw.bounds

    def items(self) -> List[Item]:
        """Every item of the section, in drawing order."""
        return [Item(i, n or f"item-{i:#x}", dict(f), p) for (i, n, f, p) in self._raw.raw_items()]

    def text_runs(self) -> List[Dict[str, Any]]:
        """Each text run in drawing order, with its place and style."""
        return self._raw.text_runs()

    def text(self) -> str:
        """The section's text, one line per text run, in drawing order:
        the strings its SVG and PDF carry."""
        return "".join(run["text"] + "\n" for run in self._raw.text_runs())

    def svg(self, width: Optional[int] = None, dpi: float = 96.0) -> str:
        """The section as an SVG document, text kept as text."""
        return _translate(lambda: self._raw.svg(width, dpi), self._path)

    def png(self, width: Optional[int] = None, dpi: float = 96.0) -> bytes:
        """The section as a PNG image: ``width`` pixels wide (the height
        follows the chart's aspect), or the page's size at ``dpi``.
        Drawing left out is an OutputWarning."""
        data, notes = _translate(lambda: self._raw.png(width, dpi), self._path)
        _warn(self._path, self.index, notes)
        return data

    def __repr__(self) -> str:
        return f"<hgfilter.Section {self.index} {self.name!r} of {self._path!r}>"


class Document:
    """A chart file read whole: its sections and a report of the read."""

    def __init__(self, raw: Any):
        self._raw = raw
        self.sections: List[Section] = [Section(s, raw.path) for s in raw.sections]

    @property
    def path(self) -> str:
        return self._raw.path

    @property
    def format(self) -> str:
        """The filter's name for the file's format."""
        return self._raw.format

    @property
    def outcome(self) -> str:
        """The verdict on the file, as every tool gives it: "clean",
        "partial", "damaged" (the command exits 4 for both) or "failed"."""
        return self._raw.outcome

    @property
    def reasons(self) -> List[Tuple[str, str]]:
        """Why the outcome is what it is: (kind, detail) pairs, kind one of
        "data ends early", "chart missing", "palette missing", "palette
        damaged", "no chart"..."""
        return list(self._raw.reasons)

    @property
    def section_count(self) -> int:
        """The highest section number: in a presentation a chart that
        cannot be had still counts, so outputs keep their names."""
        return self._raw.section_count

    @property
    def damaged(self) -> bool:
        """True when the data ended before the chart said it was complete,
        or a presentation names charts that could not be read."""
        return self._raw.damaged

    @property
    def warnings(self) -> List[str]:
        """What a conversion warns about: files the chart names that could
        not be had, drawing left out."""
        return list(self._raw.warnings)

    @property
    def named_files(self) -> List[NamedFile]:
        """Every file the chart names, once each, with its fate."""
        out = []
        for f in self._raw.named_files:
            out.append(NamedFile(f["name"].decode("utf-8", "backslashreplace"), f["fate"],
                                 f["path"], f["reason"], f["role"]))
        return out

    @property
    def report(self) -> Dict[str, Any]:
        """The read as one dictionary (for manifests and JSON)."""
        return {
            "path": self.path,
            "format": self.format,
            "sections": len(self.sections),
            "named_files": [f.__dict__ for f in self.named_files],
            "damaged": self.damaged,
            "outcome": self.outcome,
            "reasons": [{"kind": k, "detail": d} for k, d in self.reasons],
            "warnings": self.warnings,
        }

    def pdf(self) -> bytes:
        """The document as a PDF with a page per section that has a chart.
        Drawing left out, or pages put in as images, is an OutputWarning."""
        data, notes = _translate(self._raw.pdf, self.path)
        _warn(self.path, None, notes)
        return data

    def __repr__(self) -> str:
        return f"<hgfilter.Document {self.path!r}: {self.format}, {len(self.sections)} sections>"


def identify(path: Any) -> Optional[str]:
    """The format of the file (the filter's name for it), or None when it is
    not a chart file the filter reads.  Raises Error when it cannot be read."""
    _load()
    p = _fspath(path)
    return _translate(lambda: _hgfilter.identify(p), _shown(p))


def open(path: Any, search_dirs: Sequence[Any] = (), charset: str = "CP437") -> Document:  # noqa: A001
    """Reads a chart file or presentation whole.

    Files the chart names (a palette, a presentation's charts) are looked for
    beside it and in ``search_dirs`` only, by the same safe rules as the
    command.  ``charset`` decodes the chart's text (a single-byte set).
    Raises Error when the file cannot be read or is not a chart.
    """
    _load()
    p = _fspath(path)
    dirs = [_fspath(d) for d in search_dirs]
    raw = _translate(lambda: _hgfilter.open(p, dirs, charset), _shown(p))
    return Document(raw)
