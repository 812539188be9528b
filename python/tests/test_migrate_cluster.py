"""The migration on separate hosts: a scheduler, three workers and the
client as separate process trees, each in a network namespace of its own on
a bridge the test makes (addresses only inside those namespaces), or, where
namespaces cannot be made, as plain process trees on 127.0.0.1.  Faults:
a worker tree killed, the scheduler killed and a new one, two clients at
once, a worker that does not see --out, a worker stopped past the
scheduler's worker timeout.  After each: every input exactly once, every
recorded output on disk with its SHA-256, the exit status true."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import uuid

import pytest

import hgfilter
from migration_support import check_true_of_disk, lines_of, migrate_command

pytest.importorskip("distributed")
pytestmark = pytest.mark.cluster

SUBNET = "10.209.77"
WORKER_TTL = "2s"  # the scheduler's worker timeout


def sh(*args):
    subprocess.run(list(args), check=True, capture_output=True, timeout=30)


class Hosts:
    """Network namespaces on a bridge of their own, the bridge itself in a
    namespace too, so that nothing of the test is in the machine's own
    network.  Without them (not root, no `ip`, or HGF_TEST_NO_NETNS set),
    every host is 127.0.0.1."""

    def __init__(self):
        self.tag = uuid.uuid4().hex[:6]
        self.names = []
        self.count = 0
        self.isolated = False
        if os.geteuid() == 0 and shutil.which("ip") and not os.environ.get("HGF_TEST_NO_NETNS"):
            try:
                self.hub = self._add("hub")
                sh("ip", "-n", self.hub, "link", "add", "br0", "type", "bridge")
                sh("ip", "-n", self.hub, "link", "set", "br0", "up")
                self.isolated = True
            except (subprocess.CalledProcessError, OSError):
                self.close()

    def _add(self, role):
        name = f"hgf{self.tag}{role}{len(self.names)}"
        sh("ip", "netns", "add", name)
        self.names.append(name)
        sh("ip", "-n", name, "link", "set", "lo", "up")
        return name

    def host(self, role):
        """(command prefix, address) of a new host."""
        if not self.isolated:
            return [], "127.0.0.1"
        self.count += 1
        name = self._add(role)
        address = f"{SUBNET}.{self.count + 1}"
        peer = f"p{self.tag}{self.count}"
        sh("ip", "-n", name, "link", "add", "eth0", "type", "veth", "peer", "name", peer, "netns", self.hub)
        sh("ip", "-n", name, "addr", "add", f"{address}/24", "dev", "eth0")
        sh("ip", "-n", name, "link", "set", "eth0", "up")
        sh("ip", "-n", self.hub, "link", "set", peer, "master", "br0", "up")
        return ["ip", "netns", "exec", name], address

    def close(self):
        for name in reversed(self.names):
            subprocess.run(["ip", "netns", "del", name], capture_output=True, timeout=30)
        self.names = []


class Cluster:
    """A scheduler and workers, each a process tree in a session of its own."""

    def __init__(self, hosts, tmp_path):
        self.hosts, self.tmp = hosts, tmp_path
        self.trees = []
        self.workers = []
        self.env = dict(os.environ, DASK_DISTRIBUTED__SCHEDULER__WORKER_TTL=WORKER_TTL,
                        DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="5s")

    def _start(self, command, log):
        tree = subprocess.Popen(command, stdout=open(log, "wb"), stderr=subprocess.STDOUT, env=self.env,
                                start_new_session=True)
        self.trees.append(tree)
        return tree

    def scheduler(self):
        prefix, address = self.hosts.host("s")
        file = self.tmp / f"scheduler-{len(self.trees)}.json"
        self.scheduler_tree = self._start(
            prefix + [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", address, "--port", "0",
                      "--no-dashboard", "--scheduler-file", str(file)], self.tmp / f"scheduler-{len(self.trees)}.log")
        deadline = time.monotonic() + 60
        while not file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.2)  # written whole
        self.address = json.loads(file.read_text())["address"]
        self.scheduler_prefix = prefix
        return self.address

    def worker(self, private_out=None, package=None):
        prefix, address = self.hosts.host("w")
        command = [sys.executable, "-m", "distributed.cli.dask_worker", self.address, "--nthreads", "1",
                   "--host", address, "--no-dashboard", "--death-timeout", "30",
                   "--local-directory", str(self.tmp / f"w{len(self.trees)}")]
        if private_out is not None:
            # A host with its own disk at --out's path.
            script = f"mount -t tmpfs tmpfs '{private_out}' && exec " + " ".join(f"'{c}'" for c in command)
            command = ["unshare", "-m", "--propagation", "private", "sh", "-c", script]
        env = self.env
        if package is not None:
            self.env = dict(env, PYTHONPATH=package)
        tree = self._start(prefix + command, self.tmp / f"worker-{len(self.trees)}.log")
        self.env = env
        self.workers.append(tree)
        return tree

    def client_prefix(self):
        return self.hosts.host("c")[0]

    def wait_for_workers(self, n):
        if not hasattr(self, "probe"):
            self.probe = self.hosts.host("p")[0]
        script = ("import sys; from distributed import Client; "
                  "c = Client(sys.argv[1], timeout=30); c.wait_for_workers(int(sys.argv[2]), timeout=60); c.close()")
        subprocess.run(self.probe + [sys.executable, "-c", script, self.address, str(n)], check=True,
                       capture_output=True, timeout=120, env=self.env)

    def close(self):
        for tree in self.trees:
            kill_tree(tree, signal.SIGKILL)


def kill_tree(tree, sig):
    try:
        os.killpg(tree.pid, sig)
    except ProcessLookupError:
        pass
    if sig == signal.SIGKILL:
        tree.wait(timeout=30)


@pytest.fixture
def hosts():
    h = Hosts()
    yield h
    h.close()


@pytest.fixture
def cluster(hosts, tmp_path):
    c = Cluster(hosts, tmp_path)
    yield c
    c.close()


@pytest.fixture(scope="module")
def tree(examples, tmp_path_factory):
    """About 300 clean charts."""
    src = tmp_path_factory.mktemp("cluster") / "src"
    for n in range(40):
        disk = src / f"disk{n:02d}"
        disk.mkdir(parents=True)
        for name in ("bars.ch3", "ocean.pal", "lines.ch3", "pie.ch3", "slide.ch3", "two-charts.ch3",
                     "picture.ch2", "bullets.ch2"):
            shutil.copy(os.path.join(examples, name), disk / name)
    return src


def start_client(cluster, prefix, src, out, log, formats="svg,png"):
    return subprocess.Popen(prefix + migrate_command(src, "--out", out, "--manifest", log, "--scheduler",
                                                     cluster.address, "--formats", formats),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="5s"))


def when_lines(client, log, n, limit=120):
    deadline = time.monotonic() + limit
    while lines_of(log) < n and client.poll() is None and time.monotonic() < deadline:
        time.sleep(0.02)
    assert client.poll() is None, "the run ended before the fault"


def finish(client, limit=300):
    out, err = client.communicate(timeout=limit)
    assert "Traceback" not in err, err
    return client.returncode, err


@pytest.mark.parametrize("fault", ["none", "kill a worker tree", "stop a worker", "a worker without --out"])
def test_one_client_under_a_fault(cluster, tree, tmp_path, fault):
    if fault == "a worker without --out" and os.geteuid() != 0:
        pytest.skip("a disk of its own for one worker needs root to mount it")
    out, log = tmp_path / "out", tmp_path / "m.jsonl"
    out.mkdir()
    cluster.scheduler()
    for n in range(3):
        cluster.worker(private_out=out if fault == "a worker without --out" and n == 2 else None)
    cluster.wait_for_workers(3)
    client = start_client(cluster, cluster.client_prefix(), tree, out, log)
    if fault == "kill a worker tree":
        when_lines(client, log, 40)
        kill_tree(cluster.workers[0], signal.SIGKILL)
    elif fault == "stop a worker":
        when_lines(client, log, 40)
        kill_tree(cluster.workers[0], signal.SIGSTOP)
    status, err = finish(client)
    if fault == "stop a worker":
        # It wakes long after the scheduler gave up on it and writes what
        # it had: the same bytes, so the record stays true.
        kill_tree(cluster.workers[0], signal.SIGCONT)
        time.sleep(2)
    assert status == 0, err
    if fault == "a worker without --out":
        assert f"does not see --out {out} at the same path" in err and "kept out of the run" in err
    check_true_of_disk(tree, out, log)


def test_the_scheduler_killed_then_a_rerun_on_a_new_one(cluster, tree, tmp_path):
    out, log = tmp_path / "out", tmp_path / "m.jsonl"
    cluster.scheduler()
    for _ in range(3):
        cluster.worker()
    cluster.wait_for_workers(3)
    prefix = cluster.client_prefix()
    client = start_client(cluster, prefix, tree, out, log)
    when_lines(client, log, 40)
    kill_tree(cluster.scheduler_tree, signal.SIGKILL)
    status, err = finish(client, limit=120)
    assert status == 1
    assert [line for line in err.splitlines() if "error" in line] == [
        line for line in err.splitlines() if "lost the scheduler" in line]
    assert "rerun to resume" in err
    for tree_ in cluster.workers:
        kill_tree(tree_, signal.SIGKILL)
    cluster.workers = []

    cluster.scheduler()
    for _ in range(3):
        cluster.worker()
    cluster.wait_for_workers(3)
    client = start_client(cluster, prefix, tree, out, log)
    status, err = finish(client)
    assert status == 0, err
    assert "already done" in err
    check_true_of_disk(tree, out, log)


def test_two_clients_at_once_on_one_scheduler(cluster, tree, tmp_path):
    cluster.scheduler()
    for _ in range(3):
        cluster.worker()
    cluster.wait_for_workers(3)
    runs = []
    for n, formats in ((1, "svg"), (2, "png")):
        runs.append(start_client(cluster, cluster.client_prefix(), tree, tmp_path / f"out{n}",
                                 tmp_path / f"m{n}.jsonl", formats))
    for n, (run, ext) in enumerate(zip(runs, ("svg", "png")), 1):
        status, err = finish(run)
        assert status == 0, err
        by_path = check_true_of_disk(tree, tmp_path / f"out{n}", tmp_path / f"m{n}.jsonl")
        assert {o["format"] for rec in by_path.values() for o in rec["outputs"]} == {ext}


def test_workers_that_join_later_are_checked_and_work(cluster, tree, tmp_path):
    """A client before any worker waits for them; the workers that join
    are checked as they come: one that does not see --out and one with
    another version of the package are kept out."""
    if os.geteuid() != 0:
        pytest.skip("a disk of its own for one worker needs root to mount it")
    out, log = tmp_path / "out", tmp_path / "m.jsonl"
    out.mkdir()
    cluster.scheduler()
    client = start_client(cluster, cluster.client_prefix(), tree, out, log)
    time.sleep(3)
    assert client.poll() is None
    older = tmp_path / "older"
    shutil.copytree(os.path.dirname(os.path.dirname(hgfilter.__file__)), older)
    init = older / "hgfilter" / "__init__.py"
    init.write_text(init.read_text().replace(f'__version__ = "{hgfilter.__version__}"', '__version__ = "0.0.1"'))
    cluster.worker(private_out=out)
    cluster.worker(package=str(older))
    time.sleep(1)
    cluster.worker()
    cluster.worker()
    status, err = finish(client)
    assert status == 0, err
    assert "waiting for workers" in err
    assert err.count("kept out of the run") == 2, err
    assert f"has package 0.0.1, the client {hgfilter.__version__}" in err
    check_true_of_disk(tree, out, log)
