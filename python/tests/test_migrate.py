"""The migration on a local cluster: a manifest line per input, outputs
that match it, a rerun that converts nothing, faults that stay one file's."""
import hashlib
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

import pytest

pytest.importorskip("distributed")

COPIES = 30  # of the ten example files: 300 inputs


def migrate(*args, **kw):
    env = dict(os.environ)
    return subprocess.run([sys.executable, "-m", "hgfilter.migrate", *args], capture_output=True,
                          text=True, env=env, **kw)


def manifest(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


@pytest.fixture(scope="module")
def archive(examples, tmp_path_factory):
    top = tmp_path_factory.mktemp("archive")
    src = top / "src"
    for n in range(COPIES):
        shutil.copytree(examples, src / f"disk{n:02d}")
    odd = src / "odd"
    odd.mkdir()
    with open(os.path.join(examples, "bars.ch3"), "rb") as f:
        (odd / "truncated.ch3").write_bytes(f.read()[:200])
    (odd / "random.bin").write_bytes(bytes((i * 7919 + 13) % 251 for i in range(4000)))
    # A presentation whose charts are not beside it, but for one.
    shutil.copy(os.path.join(examples, "slides.prs"), odd / "show.prs")
    shutil.copy(os.path.join(examples, "bars.ch3"), odd / "bars.ch3")
    shutil.copy(os.path.join(examples, "ocean.pal"), odd / "ocean.pal")
    return top


def inputs_of(src):
    return sorted(os.path.join(d, n) for d, _, files in os.walk(src) for n in files)


def test_migration_records_every_input_once_and_resumes(archive):
    src, out, log = archive / "src", archive / "out", archive / "manifest.jsonl"
    r = migrate(str(src), "--out", str(out), "--manifest", str(log), "--formats", "svg,pdf", "--workers", "2")
    assert r.returncode == 4, r.stderr  # some inputs are damaged, none failed
    lines = manifest(log)
    paths = [rec["path"] for rec in lines]
    expected = [os.path.abspath(p) for p in inputs_of(src)]
    assert sorted(paths) == expected and len(set(paths)) == len(paths)

    by_name = {os.path.relpath(rec["path"], src): rec for rec in lines}
    assert by_name["odd/truncated.ch3"]["status"] == "damaged"
    assert by_name["odd/random.bin"]["status"] == "not-a-chart"
    show = by_name["odd/show.prs"]
    assert show["status"] == "damaged"
    assert {"BULLETS.CH2", "MISSING.CH2"} <= {f["name"].split("\\")[-1] for f in show["named_files"]
                                               if f["fate"] != "opened"}
    assert by_name["disk00/bars.ch3"]["status"] == "converted"
    assert by_name["disk00/README.md"]["status"] == "not-a-chart"
    assert {o["path"] for o in by_name["disk07/two-charts.ch3"]["outputs"]} == {
        str(out / "disk07" / n) for n in ("two-charts-1.svg", "two-charts-2.svg", "two-charts.pdf")}

    for rec in lines:
        assert rec["sha256"] == sha256(rec["path"]) and rec["size"] == os.path.getsize(rec["path"])
        assert rec["started"] <= rec["ended"] and rec["version"]
        for o in rec["outputs"]:
            assert sha256(o["path"]) == o["sha256"], o["path"]
    written = {os.path.join(d, n) for d, _, files in os.walk(out) for n in files}
    assert written == {o["path"] for rec in lines for o in rec["outputs"]}

    before = {p: os.stat(p).st_mtime_ns for p in written}
    again = migrate(str(src), "--out", str(out), "--manifest", str(log), "--formats", "svg,pdf", "--workers", "2")
    # Nothing converted, but the manifest still records damaged inputs.
    assert again.returncode == 4, again.stderr
    assert "nothing to convert" in again.stderr
    assert len(manifest(log)) == len(lines)
    assert {p: os.stat(p).st_mtime_ns for p in written} == before


def workers_of(pid):
    """The worker processes a local cluster started below `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        if parent == pid and b"spawn_main" in cmdline:
            found.append(int(entry))
    return found


def test_a_killed_worker_loses_no_input(archive, tmp_path):
    src, out, log = archive / "src", tmp_path / "out", tmp_path / "manifest.jsonl"
    child = subprocess.Popen([sys.executable, "-m", "hgfilter.migrate", str(src), "--out", str(out),
                              "--manifest", str(log), "--workers", "2", "-q"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    killed = None
    deadline = time.monotonic() + 120
    while killed is None and time.monotonic() < deadline and child.poll() is None:
        if log.exists() and len(log.read_text().splitlines()) >= 20:
            workers = workers_of(child.pid)
            if workers:
                os.kill(workers[0], signal.SIGKILL)
                killed = workers[0]
        time.sleep(0.05)
    _, err = child.communicate(timeout=300)
    assert killed is not None, "the run ended before a worker could be killed"
    lines = manifest(log)
    paths = [rec["path"] for rec in lines]
    assert sorted(paths) == [os.path.abspath(p) for p in inputs_of(src)]
    assert not [rec for rec in lines if rec["status"] == "failed"], err
    assert child.returncode == 4, err


@pytest.mark.parametrize("option, reason", [
    (("--timeout", "0.001"), "took longer than the limit"),
    (("--memory-limit", "40"), ""),
])
def test_limits_stop_one_file_and_record_it(examples, tmp_path, option, reason):
    src = tmp_path / "src"
    src.mkdir()
    shutil.copy(os.path.join(examples, "pie.ch3"), src)
    log = tmp_path / "m.jsonl"
    r = migrate(str(src), "--out", str(tmp_path / "out"), "--manifest", str(log), "--workers", "1", *option)
    assert r.returncode == 1
    (rec,) = manifest(log)
    assert rec["status"] == "failed" and reason in rec["reason"]
    assert "pie.ch3" in r.stderr


def test_a_file_stopped_mid_batch_keeps_the_outputs_before_it(examples, tmp_path):
    """The outputs of a batch take their names only after it: a child
    stopped on one file (a FIFO no one writes to, read until the time
    limit) loses nothing of the files it converted before, and leaves no
    temporary."""
    from hgfilter.migrate import run_batch
    src, out = tmp_path / "src", tmp_path / "out"
    src.mkdir()
    for name in ("pie.ch3", "bars.ch3"):
        shutil.copy(os.path.join(examples, name), src / name)
    os.mkfifo(src / "stuck.ch3")
    jobs = [{"path": str(src / f"{stem}.ch3"), "tree": "", "below": "", "named": True, "folder": str(out),
             "stem": stem, "out": str(out), "formats": ["svg", "pdf"], "search_dirs": [], "charset": "CP437",
             "attempt": 1} for stem in ("pie", "stuck", "bars")]
    results = json.loads(run_batch(json.dumps(jobs).encode(), 2.0, 1024))
    assert [r["status"] for r in results] == ["converted", "failed", "damaged"], results  # bars: no palette
    assert "took longer" in results[1]["reason"]
    written = sorted(os.listdir(out))
    assert written == ["bars.pdf", "bars.svg", "pie.pdf", "pie.svg"]
    for r in (results[0], results[2]):
        for o in r["outputs"]:
            with open(o["path"], "rb") as f:
                assert set(o) == {"path", "format", "bytes", "sha256"} and hashlib.sha256(f.read()).hexdigest() == o["sha256"]


def test_outputs_are_named_as_the_command_names_them(examples, command, tmp_path):
    """Same base names in two trees, a.ch2 beside a.ch3, two.ch3 (two
    sections) beside two-1.ch3: the migration's names are the command's."""
    s1, s2 = tmp_path / "s1", tmp_path / "s2"
    (s1 / "x").mkdir(parents=True)
    (s2 / "x").mkdir(parents=True)
    for src, dst in [("bars.ch3", s1 / "x" / "chart.ch3"), ("pie.ch3", s2 / "x" / "chart.ch3"),
                     ("bullets.ch2", s1 / "a.ch2"), ("lines.ch3", s1 / "a.ch3"),
                     ("two-charts.ch3", s1 / "two.ch3"), ("pie.ch3", s1 / "two-1.ch3"),
                     ("README.md", s1 / "README.md")]:
        shutil.copy(os.path.join(examples, src), dst)

    def written(top):
        return sorted(os.path.relpath(os.path.join(d, n), top) for d, _, fs in os.walk(top) for n in fs)

    r = subprocess.run([command, "convert", "-r", str(s1), str(s2), "-o", str(tmp_path / "by-command"),
                        "--format", "svg", "-q"], capture_output=True, text=True)
    assert r.returncode in (0, 4), r.stderr
    r = migrate(str(s1), str(s2), "--out", str(tmp_path / "by-migration"), "--manifest",
                str(tmp_path / "m.jsonl"), "--workers", "1", "-q")
    assert r.returncode in (0, 4), r.stderr
    expected = written(tmp_path / "by-command")
    assert len(expected) == 7
    assert [p for p in written(tmp_path / "by-migration") if p != "m.jsonl"] == expected


def test_drawing_left_out_is_a_warning_of_a_converted_file(huge_text, tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    shutil.copy(huge_text, src / "huge.ch3")
    log, out = tmp_path / "m.jsonl", tmp_path / "out"
    r = migrate(str(src), "--out", str(out), "--manifest", str(log), "--formats", "png,pdf", "--workers", "1")
    assert r.returncode == 0, r.stderr
    (rec,) = manifest(log)
    assert rec["status"] == "converted"
    notes = [f"{out / name}: 1 text(s) too large to draw left out" for name in ("huge.png", "huge.pdf")]
    assert rec["warnings"] == notes
    for note in notes:
        assert f"warning: {src / 'huge.ch3'}: {note}" in r.stderr


def test_outputs_replace_nothing_that_is_not_theirs(examples, tmp_path):
    """The migration writes through the command's protocol: a FIFO is
    written into and stays a FIFO, a link is kept and its target written,
    an input or a folder is never replaced; an output is staged, and takes
    its name only once placed, which again refuses an input."""
    from hgfilter import _task

    def write(path, data, inputs=()):
        result = {"outputs": [{"staged": _task._stage(str(path), data, list(inputs))}], "inputs": list(inputs)}
        _task.place(result)
        return result

    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    write(fifo, b"picture")
    reader.join()
    assert got == [b"picture"] and stat.S_ISFIFO(os.lstat(fifo).st_mode)
    (tmp_path / "target.svg").write_bytes(b"old")
    os.symlink("target.svg", tmp_path / "link.svg")
    staged = _task._stage(str(tmp_path / "link.svg"), b"new", [])
    assert (tmp_path / "target.svg").read_bytes() == b"old" and open(staged[0], "rb").read() == b"new"
    _task.place({"outputs": [{"staged": staged}]})
    assert os.path.islink(tmp_path / "link.svg") and (tmp_path / "target.svg").read_bytes() == b"new"
    chart = tmp_path / "c.ch3"
    chart.write_bytes(b"chart")
    (tmp_path / "folder.svg").mkdir()
    for out, inputs in ((chart, [str(chart)]), (tmp_path / "folder.svg", [])):
        with pytest.raises(OSError, match="not replaced|not written"):
            write(out, b"x", inputs)
    # The name became an input's between the write and the rename.
    late = tmp_path / "late.svg"
    staged = _task._stage(str(late), b"x", [])
    os.link(chart, late)
    result = {"status": "converted", "outputs": [{"path": str(late), "staged": staged}], "inputs": [str(chart)]}
    _task.place(result)
    assert result["status"] == "failed" and "not replaced" in result["reason"] and not result["outputs"]
    assert chart.read_bytes() == b"chart" and not os.path.exists(staged[0])
    assert sorted(os.listdir(tmp_path)) == ["c.ch3", "folder.svg", "late.svg", "link.svg", "pipe", "target.svg"]


def test_the_walk_is_the_hosts_and_opens_beneath_the_tree(tmp_path):
    """A link out of the tree is passed over with a warning; a file swapped
    for such a link after the listing is not read through it."""
    from hgfilter import migrate, _task
    (tmp_path / "tree" / "sub").mkdir(parents=True)
    (tmp_path / "tree" / "sub" / "a.ch3").write_bytes(b"inside")
    (tmp_path / "secret.ch3").write_bytes(b"secret")
    os.symlink("../secret.ch3", tmp_path / "tree" / "out.ch3")
    warned = []
    inputs, problems = migrate.collect([str(tmp_path / "tree")], warned.append)
    assert [i.below for i in inputs] == ["sub/a.ch3"] and not problems
    assert len(warned) == 1 and "outside" in warned[0]
    assert _task.sha256_of(inputs[0]) == hashlib.sha256(b"inside").hexdigest()
    os.rename(tmp_path / "tree" / "sub", tmp_path / "tree" / "old")
    os.symlink("..", tmp_path / "tree" / "sub")
    (tmp_path / "a.ch3").write_bytes(b"secret")
    with pytest.raises(OSError, match="outside"):
        _task.sha256_of(inputs[0])
