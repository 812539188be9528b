import os
import shutil
import subprocess

import pytest

EXAMPLES = os.environ.get("HGF_EXAMPLES") or os.path.join(os.path.dirname(__file__), "..", "..", "examples")
BUILD = os.environ.get("HGF_BUILD") or os.path.join(os.path.dirname(__file__), "..", "..", "build")


def pytest_configure(config):
    config.addinivalue_line("markers", "cluster: the migration on separate hosts (ctest python_migrate_cluster)")


@pytest.fixture(scope="session")
def examples():
    return os.path.abspath(EXAMPLES)


@pytest.fixture(scope="session")
def command():
    """The hgfilter command of the same build, to compare with."""
    path = os.path.join(BUILD, "cli", "hgfilter")
    if not os.access(path, os.X_OK):
        pytest.skip(f"no hgfilter command at {path}")
    return path


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


@pytest.fixture(scope="session")
def charts(examples):
    import hgfilter
    return sorted(os.path.join(examples, n) for n in os.listdir(examples)
                  if hgfilter.identify(os.path.join(examples, n)) is not None)


@pytest.fixture(scope="session")
def huge_text(tmp_path_factory):
    """A chart whose one line of text is too large to draw as PNG or PDF,
    written by the project's chart writer."""
    tool = os.path.join(BUILD, "tools", "chartwriter", "hgf-write-fixture")
    if not os.access(tool, os.X_OK):
        pytest.skip(f"no hgf-write-fixture at {tool}")
    path = str(tmp_path_factory.mktemp("fixtures") / "huge.ch3")
    subprocess.run([tool, "huge-text", path], check=True)
    return path
