"""One set of files through every surface: the command's convert (exit
status and summary), identify --json, dump --json's end line, text --json,
hgfilter.open and the migration's manifest all give each file the same
verdict."""
import json
import os
import shutil
import subprocess
import sys

import pytest

import hgfilter
from verdict_fixtures import write

EXIT = {"clean": 0, "partial": 4, "damaged": 4, "not a chart": 1, "failed": 1}


def python_can_name(path: bytes) -> bool:
    """The package takes names as str: a name that is not UTF-8 reaches
    it only once its path handling passes such names through."""
    try:
        path.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


@pytest.fixture(scope="module")
def cases(examples, tmp_path_factory):
    return write(examples, str(tmp_path_factory.mktemp("verdicts")))


def run(*args):
    return subprocess.run([os.fsencode(a) for a in args], capture_output=True)


def last_json(out: bytes) -> dict:
    return json.loads(out.decode().strip().splitlines()[-1])


def test_every_surface_gives_the_same_verdict(cases, command, tmp_path):
    for case, (path, outcome) in cases.items():
        where = f"{case}: {path!r}"
        ident = run(command, "identify", "--json", path)
        assert ident.returncode == EXIT[outcome], where
        assert last_json(ident.stdout)["outcome"] == outcome, where
        if outcome == "not a chart" and python_can_name(path):
            assert hgfilter.identify(os.fsdecode(path)) is None, where
            with pytest.raises(hgfilter.Error):
                hgfilter.open(os.fsdecode(path))
        if outcome != "not a chart":
            dump = run(command, "dump", "--json", path)
            assert dump.returncode == EXIT[outcome], where
            end = last_json(dump.stdout)
            assert (end["call"], end["outcome"]) == ("end", outcome), where
            text = run(command, "text", "--json", path)
            assert text.returncode == EXIT[outcome], where
            assert last_json(text.stdout)["outcome"] == outcome, where
        if outcome != "not a chart" and python_can_name(path):
            doc = hgfilter.open(os.fsdecode(path))
            assert doc.outcome == outcome, where
            assert [k for k, _ in doc.reasons] == [r["kind"] for r in last_json(ident.stdout)["reasons"]], where
        conv = run(command, "convert", path, "-o", str(tmp_path / case))
        assert conv.returncode == EXIT[outcome], where
        summary = conv.stdout.decode("utf-8", "replace")
        if outcome in ("partial", "damaged"):
            assert f": {outcome} (" in summary, where
        elif outcome == "clean":
            assert "converted 1 of 1 files" in summary and "damaged or partial" not in summary, where


def test_reasons_say_what_made_the_verdict(cases):
    kinds = {case: [k for k, _ in hgfilter.open(os.fsdecode(p)).reasons]
             for case, (p, outcome) in cases.items() if outcome != "not a chart" and python_can_name(p)}
    assert kinds == {
        "clean": [],
        "truncated": ["data ends early"], "four-bytes": ["data ends early"],
        "show-missing-chart": ["chart missing"],
        "palette-missing": ["palette missing"], "show-palette-missing": ["palette missing"],
    }


def test_the_manifest_holds_the_verdict(cases, tmp_path):
    pytest.importorskip("distributed")
    src = tmp_path / "src"
    for case, (path, _) in cases.items():
        if python_can_name(path):
            shutil.copytree(os.fsdecode(os.path.dirname(path)), src / case)
    log = tmp_path / "manifest.jsonl"
    r = subprocess.run([sys.executable, "-m", "hgfilter.migrate", str(src), "--out", str(tmp_path / "out"),
                        "--manifest", str(log), "--formats", "svg", "--workers", "1"], capture_output=True, text=True)
    assert r.returncode == 4, r.stderr
    with open(log, encoding="utf-8") as f:
        records = [json.loads(line) for line in f]
    status = {"clean": "converted", "partial": "damaged", "damaged": "damaged", "not a chart": "not-a-chart"}
    for case, (path, outcome) in cases.items():
        if not python_can_name(path):
            continue
        mine = os.path.join(str(src), case, os.path.basename(os.fsdecode(path)))
        rec = [x for x in records if x.get("path") == mine]
        assert rec, case
        assert rec[-1]["status"] == status[outcome], (case, rec[-1])
        if outcome != "not a chart":
            assert rec[-1]["outcome"] == outcome, (case, rec[-1])


def outcomes_of_cuts(folder, name, data, opened, start=1):
    """The outcome of `opened` (in `folder`) for each cut of `data` written
    as `name`, from `start` bytes to all of them."""
    out = {}
    for n in range(start, len(data) + 1):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data[:n])
        out[n] = hgfilter.open(os.path.join(folder, opened)).outcome
    return out


def test_a_cut_anywhere_in_a_presentations_chart_or_a_palette_is_seen(examples, tmp_path):
    from verdict_fixtures import presentation
    with open(os.path.join(examples, "bars.ch3"), "rb") as f:
        bars = f.read()
    with open(os.path.join(examples, "ocean.pal"), "rb") as f:
        pal = f.read()
    (tmp_path / "show.prs").write_bytes(presentation(b"bars.ch3"))
    (tmp_path / "ocean.pal").write_bytes(pal)
    # Past one block, so that cuts fall in a full block and in the short last one.
    assert len(bars) > 1024
    cuts = outcomes_of_cuts(str(tmp_path), "bars.ch3", bars, "show.prs", start=4)
    assert {n for n, o in cuts.items() if o != "damaged"} == {len(bars)}
    assert cuts[len(bars)] == "clean"
    (tmp_path / "bars.ch3").write_bytes(bars)
    cuts = outcomes_of_cuts(str(tmp_path), "ocean.pal", pal, "bars.ch3", start=0)
    # The palette's own fault: the chart is partial, never damaged.
    assert {n for n, o in cuts.items() if o != "partial"} == {len(pal)}
    assert cuts[len(pal)] == "clean"


def test_a_cut_inside_either_chart_of_a_file_of_two_is_seen(examples, tmp_path):
    with open(os.path.join(examples, "two-charts.ch3"), "rb") as f:
        two = f.read()
    cuts = outcomes_of_cuts(str(tmp_path), "two.ch3", two, "two.ch3", start=12)
    assert cuts[len(two)] == "clean"
    # Every cut is seen: inside a chart's drawing, among its end records,
    # and the cut that loses the whole second chart.
    second = two.index(b"\x04\x02\x08\x00", two.index(b"\x05\x02\x00\x00"))  # the second chart's start
    assert {n for n, o in cuts.items() if o != "damaged"} == {len(two)}
    assert cuts[second] == "damaged"  # the second chart gone


def test_a_pdf_of_a_presentation_names_its_missing_chart_in_its_place(cases, command, tmp_path):
    if shutil.which("pdftotext") is None:
        pytest.skip("no pdftotext")
    path, _ = cases["show-missing-chart"]
    (tmp_path / "py.pdf").write_bytes(hgfilter.open(os.fsdecode(path)).pdf())
    assert run(command, "-q", "convert", path, "-o", str(tmp_path / "cli.pdf")).returncode == 4
    for pdf in ("py.pdf", "cli.pdf"):
        first = run("pdftotext", "-l", "1", str(tmp_path / pdf), "-").stdout.decode()
        assert 'chart "GONE.CH3": not found' in first, pdf


def test_a_chart_that_reaches_the_last_offset_without_its_end_is_damaged(tmp_path):
    """The filter can address no byte past 2^32 - 1: a chart of exactly
    4 GiB - 1 bytes without its end record ends there, damaged.  The file
    is sparse: record headers that skip 64 KiB each, written every 64 KiB."""
    import struct
    size = 2 ** 32 - 1
    path = tmp_path / "edge.ch3"
    fd = os.open(path, os.O_CREAT | os.O_WRONLY, 0o644)
    try:
        os.write(fd, b"HGB3" + bytes(8) + struct.pack("<HH4h", 0x204, 8, 0, 0, 100, 100))
        at = 24
        while at + 4 <= size:
            length = min(65535, size - at - 4)
            os.pwrite(fd, struct.pack("<HH", 0x7777, length), at)
            at += 4 + length
        os.ftruncate(fd, size)
    except OSError as e:
        pytest.skip(f"no room for a sparse file of 4 GiB: {e}")
    finally:
        os.close(fd)
    try:
        assert hgfilter.open(str(path)).outcome == "damaged"
    finally:
        path.unlink()
