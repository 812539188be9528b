"""The migration on one machine under faults: names from old disks and a
crash, a listening socket, an unreadable file, two runs on one manifest, a
cut line, a full disk under the manifest; and what is read back from a
manifest (the report, PREMIS)."""
import json
import os
import shutil
import signal
import subprocess
import time
import xml.etree.ElementTree as ET

import pytest

from migration_support import (check_true_of_disk, copy_examples, files_of, inputs_of, lines_of, manifest,
                               migrate, migrate_command, sha256)

pytest.importorskip("distributed")

from hgfilter._task import path_of  # noqa: E402


def test_names_from_old_disks_and_a_crash_lose_no_line(examples, tmp_path):
    src, out, log = tmp_path / "src", tmp_path / "out", tmp_path / "m.jsonl"
    copy_examples(examples, src, 22, odd_names=50)
    shutil.copy(os.path.join(examples, "README.md"), src / "README.md")
    (src / b"\x8e\x99.bin".decode("utf-8", "surrogateescape")).write_bytes(bytes(range(256)) * 4)
    inputs = [os.path.abspath(p) for p in inputs_of(src)]
    assert len(inputs) == 200
    assert sum(1 for p in inputs if not os.fsencode(p).isascii()) == 51

    child = subprocess.Popen(migrate_command(src, "--out", out, "--manifest", log, "--formats", "svg,pdf",
                                             "--workers", "2", "-q"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    deadline = time.monotonic() + 120
    while lines_of(log) < 100 and child.poll() is None and time.monotonic() < deadline:
        time.sleep(0.02)
    assert child.poll() is None, "the run ended before it could be killed"
    os.killpg(child.pid, signal.SIGKILL)
    child.communicate(timeout=60)
    # Whatever was recorded before the kill is true of the disk.
    with open(log, "rb") as f:
        before = [json.loads(line) for line in f.read().splitlines(keepends=True) if line.endswith(b"\n")]
    assert 100 <= len(before) < 200
    for rec in before:
        for o in rec["outputs"]:
            assert sha256(path_of(o)) == o["sha256"]

    r = migrate(src, "--out", out, "--manifest", log, "--formats", "svg,pdf", "--workers", "2")
    assert r.returncode == 4, r.stderr  # the show names charts not beside it: damaged
    assert "passed over" in r.stderr
    by_path = check_true_of_disk(src, out, log, inputs)
    lines = list(by_path.values())
    assert len({tuple(sorted(set(rec) - {"path_bytes"})) for rec in lines}) == 1, "one schema for every line"
    assert len({rec["run"] for rec in lines}) == 2
    odd = [rec for rec in lines if "path_bytes" in rec]
    assert len(odd) == 51
    for rec in odd:
        assert "\ufffd" in rec["path"] and os.path.exists(os.fsdecode(bytes.fromhex(rec["path_bytes"])))
    cafe = by_path[os.fsdecode(os.path.join(os.fsencode(src), b"disk00", b"caf\xe9-bars.ch3"))]
    assert cafe["status"] == "converted"
    assert sorted(os.fsencode(path_of(o)) for o in cafe["outputs"]) == [
        os.path.join(os.fsencode(out), b"disk00", b"caf\xe9-bars." + ext) for ext in (b"pdf", b"svg")]
    assert by_path[os.path.abspath(src / "README.md")]["status"] == "not-a-chart"


def tree_of(pid):
    """pid and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    tree, grew = {pid}, True
    while grew:
        more = {p for p, parent in parents.items() if parent in tree} - tree
        grew = bool(more)
        tree |= more
    return tree


def listening(pids):
    """(address, port) of every TCP socket the processes listen on."""
    inodes = set()
    for pid in pids:
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
        except OSError:
            pass
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for row in f.read().splitlines()[1:]:
                fields = row.split()
                local, state, inode = fields[1], fields[3], fields[9]
                if state == "0A" and inode in inodes:
                    address, port = local.split(":")
                    raw = bytes.fromhex(address)
                    if len(raw) == 4:
                        shown = ".".join(str(b) for b in raw[::-1])
                    else:  # four 32-bit words, each in host order
                        words = b"".join(raw[i:i + 4][::-1] for i in range(0, 16, 4))
                        shown = ":".join(words[i:i + 2].hex() for i in range(0, 16, 2))
                    found.append((shown, int(port, 16)))
    return found


def test_a_local_cluster_listens_on_loopback_only(examples, tmp_path):
    src = tmp_path / "src"
    copy_examples(examples, src, 12)
    child = subprocess.Popen(migrate_command(src, "--out", tmp_path / "out", "--manifest", tmp_path / "m.jsonl",
                                             "--workers", "2", "--formats", "svg,png,pdf", "-q"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = set()
    while child.poll() is None:
        seen.update(listening(tree_of(child.pid)))
        time.sleep(0.05)
    _, err = child.communicate()
    assert child.returncode == 4, err
    # The scheduler, and each worker and its nanny with their HTTP servers.
    assert len(seen) >= 5, seen
    assert {address for address, _ in seen} == {"127.0.0.1"}, seen


def test_an_unreadable_file_is_recorded_and_the_run_goes_on(examples, tmp_path):
    src, out, log = tmp_path / "src", tmp_path / "out", tmp_path / "m.jsonl"
    src.mkdir()
    for name in ("bars.ch3", "pie.ch3", "lines.ch3", "ocean.pal"):
        shutil.copy(os.path.join(examples, name), src / name)
    os.chmod(src / "pie.ch3", 0)
    command = migrate_command(src, "--out", out, "--manifest", log, "--workers", "1", "--formats", "svg,pdf")
    if os.geteuid() == 0:
        # root reads any file; without these capabilities it is refused too.
        if not shutil.which("setpriv"):
            pytest.skip("running as root without setpriv")
        command = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", *command]
    r = subprocess.run(command, capture_output=True, text=True)
    assert r.returncode == 1, r.stderr
    assert "Traceback" not in r.stderr
    by_path = check_true_of_disk(src, out, log)
    pie = by_path[os.path.abspath(src / "pie.ch3")]
    assert pie["status"] == "failed" and "Permission denied" in pie["reason"] and not pie["outputs"]
    assert {by_path[os.path.abspath(src / n)]["status"] for n in ("bars.ch3", "lines.ch3")} == {"converted"}

    report = migrate("--report", log, "--premis", tmp_path / "premis")
    assert report.returncode == 1
    assert "  clean: 2\n" in report.stdout and "  failed: 1\n" in report.stdout
    assert f"{src / 'pie.ch3'}: {pie['reason']}" in report.stdout
    premis = sorted(files_of(tmp_path / "premis"))
    assert len(premis) == 4
    ns = {"p": "http://www.loc.gov/premis/v3"}
    for doc in premis:
        root = ET.parse(doc).getroot()
        assert root.tag == "{http://www.loc.gov/premis/v3}premis" and root.get("version") == "3.0"
        assert [child.tag.split("}")[1] for child in root] == ["object"] * (len(root) - 2) + ["event", "agent"]
        source = root.find("p:object/p:objectIdentifier/p:objectIdentifierValue", ns).text
        rec = by_path[source]
        objects = root.findall("p:object", ns)
        assert len(objects) == 1 + len(rec["outputs"])
        for obj, sha in zip(objects, [rec["sha256"]] + [o["sha256"] for o in rec["outputs"]]):
            chars = obj.find("p:objectCharacteristics", ns)
            assert [c.tag.split("}")[1] for c in chars] == (["compositionLevel", "fixity", "size", "format"]
                                                           if sha else ["compositionLevel", "format"])
            if sha:
                assert chars.find("p:fixity/p:messageDigestAlgorithm", ns).text == "SHA-256"
                assert chars.find("p:fixity/p:messageDigest", ns).text == sha
        event = root.find("p:event", ns)
        assert event.find("p:eventType", ns).text == rec["event"]
        assert event.find("p:eventOutcomeInformation/p:eventOutcome", ns).text == rec["outcome"]
        roles = [e.text for e in event.findall("p:linkingObjectIdentifier/p:linkingObjectRole", ns)]
        assert roles == ["source"] + ["outcome"] * len(rec["outputs"])
        agent = root.find("p:agent", ns)
        assert agent.find("p:agentType", ns).text == "software"
        assert (event.find("p:linkingAgentIdentifier/p:linkingAgentIdentifierValue", ns).text
                == agent.find("p:agentIdentifier/p:agentIdentifierValue", ns).text)


def test_two_migrations_on_one_manifest_are_both_recorded(examples, tmp_path):
    log = tmp_path / "m.jsonl"
    runs = []
    for n in (1, 2):
        copy_examples(examples, tmp_path / f"s{n}", 2)
        runs.append(subprocess.Popen(migrate_command(tmp_path / f"s{n}", "--out", tmp_path / f"o{n}", "--manifest",
                                                     log, "--workers", "1"),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
    errs = [r.communicate(timeout=300)[1] for r in runs]
    assert [r.returncode for r in runs] == [4, 4], errs
    assert any("another migration is writing this manifest" in e for e in errs), errs
    paths = {path_of(rec) for rec in manifest(log)}
    assert paths == {os.path.abspath(p) for n in (1, 2) for p in inputs_of(tmp_path / f"s{n}")}


def test_a_cut_line_is_dropped_and_not_glued_to_the_next(examples, tmp_path):
    src, log = tmp_path / "src", tmp_path / "m.jsonl"
    src.mkdir()
    shutil.copy(os.path.join(examples, "pie.ch3"), src)
    log.write_bytes(b'{"path": "/gone.ch3", "status": "conv')
    r = migrate(src, "--out", tmp_path / "out", "--manifest", log, "--workers", "1")
    assert r.returncode == 0, r.stderr
    assert [path_of(rec) for rec in manifest(log)] == [os.path.abspath(src / "pie.ch3")]


def test_resume_redoes_what_is_missing_and_a_new_out_is_new_work(examples, tmp_path):
    src, out, log = tmp_path / "src", tmp_path / "out", tmp_path / "m.jsonl"
    copy_examples(examples, src, 1)
    args = ("--manifest", log, "--workers", "1", "--formats", "svg")
    assert migrate(src, "--out", out, *args).returncode == 4
    first = check_true_of_disk(src, out, log)
    gone = path_of(first[os.path.abspath(src / "disk00" / "pie.ch3")]["outputs"][0])
    os.unlink(gone)
    r = migrate(src, "--out", out, *args)
    assert r.returncode == 4, r.stderr  # the manifest still holds the damaged show
    assert "8 of 9 inputs already done" in r.stderr
    assert os.path.exists(gone)
    check_true_of_disk(src, out, log)
    r = migrate(src, "--out", tmp_path / "elsewhere", *args)
    assert "already done" not in r.stderr
    assert {os.path.dirname(os.path.dirname(path_of(o))) for rec in manifest(log) for o in rec["outputs"]} == {
        str(tmp_path / "elsewhere")}


def test_a_full_manifest_disk_stops_the_run_cleanly(examples, tmp_path):
    if os.geteuid() != 0 or not shutil.which("unshare"):
        pytest.skip("needs root and unshare to mount a small file system")
    src, out, small = tmp_path / "src", tmp_path / "out", tmp_path / "small"
    copy_examples(examples, src, 4)
    small.mkdir()
    inside = " ".join(f"'{a}'" for a in migrate_command(src, "--out", out, "--manifest", small / "m.jsonl",
                                                        "--workers", "1", "--formats", "svg"))
    script = (f"mount -t tmpfs -o size=12k tmpfs '{small}' && {{ {inside}; echo $? > '{tmp_path}/rc'; "
              f"cp '{small}/m.jsonl' '{tmp_path}/m.jsonl'; }}")
    r = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script],
                       capture_output=True, text=True, timeout=300)
    assert (tmp_path / "rc").read_text().strip() == "1", r.stderr
    assert "Traceback" not in r.stderr
    assert "cannot write the manifest" in r.stderr and "rerun to resume" in r.stderr
    recorded = manifest(tmp_path / "m.jsonl")  # whole lines only
    assert 0 < len(recorded) < 36
    r = migrate(src, "--out", out, "--manifest", tmp_path / "m.jsonl", "--workers", "1", "--formats", "svg")
    assert r.returncode == 4, r.stderr
    check_true_of_disk(src, out, tmp_path / "m.jsonl")
