"""docs/examples/beam_quality.py runs and shows the module's figures."""
import os
import subprocess
import sys


def test_beam_quality_example(tables, source_dir, tmp_path):
    out = tmp_path / "figure.png"
    done = subprocess.run([sys.executable, source_dir / "docs/examples/beam_quality.py", out], capture_output=True,
                          text=True, timeout=120, env={**os.environ, "QUENTRA_EXAMPLE_PHOTONS": "3000"})
    assert done.returncode == 0, done.stderr
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    q = tables.quality(80, al=2, cu=0.2)
    assert f"+ 2 mm Al + 0.2 mm Cu: {q.hvl1_mm_al:.4f}, {q.hvl1_mm_cu:.4f}" in done.stdout
    ratio = tables.run(3000, kv=150, al=0, seed=2024, threads=4).figures["exit_scatter_to_primary"]
    # The last point at the voltage used, not the one asked for, with its error.
    assert done.stdout.splitlines()[5].endswith(f", 149.5 {ratio.value:.3f}±{ratio.standard_error:.3f}")
