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
