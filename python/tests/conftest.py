import os
import shutil
import subprocess
from pathlib import Path

import pytest

import quentra


@pytest.fixture(scope="session")
def tables():
    return quentra.Tables()


@pytest.fixture(scope="session")
def sim():
    """Runs the build's quentra-sim (named by QUENTRA_SIM): (status, stdout, stderr)."""
    path = os.environ.get("QUENTRA_SIM")
    if not path:
        pytest.skip("QUENTRA_SIM names no quentra-sim to compare with (ctest sets it)")

    def run(*args):
        done = subprocess.run([path, *map(str, args)], capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    return run


@pytest.fixture
def data_copy(tables, tmp_path):
    """A copy of the data folder, to break."""
    folder = tmp_path / "data"
    shutil.copytree(tables.data_dir, folder)
    return folder


@pytest.fixture(scope="session")
def source_dir():
    return Path(os.environ.get("QUENTRA_SOURCE_DIR", Path(__file__).resolve().parents[2]))
