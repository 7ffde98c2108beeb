"""Every Python example of docs/guide/python-tables.md runs as shown."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

GUIDE = Path(os.environ.get("QUENTRA_SOURCE_DIR", Path(__file__).resolve().parents[2])) / "docs/guide/python-tables.md"
TEXT = GUIDE.read_text(encoding="utf-8")
BLOCKS = [(TEXT.count("\n", 0, match.start()) + 1, match.group(1))
          for match in re.finditer(r"^```python\n(.*?)^```$", TEXT, re.DOTALL | re.MULTILINE)]


def test_the_guide_has_its_examples():
    assert len(BLOCKS) >= 6
    assert TEXT.startswith("# Tables, pandas and plots\n")


@pytest.mark.parametrize("code", [code for _, code in BLOCKS], ids=[f"line {line}" for line, _ in BLOCKS])
def test_the_example_runs(code, tmp_path):
    # Run away from the source tree, where a figure it writes is out of the way.
    path = os.pathsep.join(os.path.abspath(folder) for folder in os.environ.get("PYTHONPATH", "").split(os.pathsep)
                           if folder)
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60, cwd=tmp_path,
                          env={**os.environ, "PYTHONPATH": path})
    assert done.returncode == 0, done.stderr
    assert done.stdout or list(tmp_path.glob("*.png"))
