"""docs/lessons/make_figures.py makes every lesson's figures and prints the module's numbers."""
import os
import subprocess
import sys

import pytest

PHOTONS = 3000


def make_figures(source_dir, folder, photons):
    return subprocess.run([sys.executable, source_dir / "docs/lessons/make_figures.py", folder], capture_output=True,
                          text=True, timeout=120, env={**os.environ, "QUENTRA_LESSON_PHOTONS": str(photons)})


@pytest.fixture(scope="module")
def made(source_dir, tmp_path_factory):
    folder = tmp_path_factory.mktemp("figures") / "new"  # made by the script
    done = make_figures(source_dir, folder, PHOTONS)
    assert done.returncode == 0, done.stderr
    return folder, done.stdout.splitlines()


def test_every_lesson_has_its_figure(made):
    folder, _ = made
    assert sorted(p.name for p in folder.iterdir()) == ["01-filtration.png", "02-voltage.png"]
    for path in folder.iterdir():
        assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_filtration_numbers_are_the_module_s(made, tables):
    _, lines = made
    for al, cu, name in [(0, 0, "no added filter"), (4, 0, "4 mm Al"), (0, 0.2, "0.2 mm Cu")]:
        q = tables.quality(80, inherent=2.5, al=al, cu=cu)
        line = next(line for line in lines if line.startswith(f"spectrum {name}: "))
        assert line.startswith(f"spectrum {name}: {q.mean_energy_number_keV:.2f}, {q.hvl1_mm_al:.3f}, "
                               f"{q.hvl2_mm_al:.3f}, {q.homogeneity_al:.3f}, ")
    # The output of the added filters, the one number the module does not give.
    output = {line.split(": ")[0]: float(line.rsplit(", ", 1)[1]) for line in lines if line.startswith("curve ")}
    assert output["curve 0 mm Cu, 0 mm Al"] == 1
    for cu in (0, 0.1, 0.2):
        falling = [output[f"curve {cu:g} mm Cu, {0.5 * i:g} mm Al"] for i in range(13)]
        assert falling == sorted(falling, reverse=True) and falling[-1] < falling[0]


@pytest.mark.parametrize("beam, kv, al, cu", [("2.5 mm Al inherent only", 40, 0, 0), ("+ 2 mm Al", 100, 2, 0),
                                              ("+ 2 mm Al + 0.2 mm Cu", 150, 2, 0.2)])
def test_voltage_numbers_are_the_module_s(made, tables, beam, kv, al, cu):
    _, lines = made
    result = tables.run(PHOTONS, kv=kv, inherent=2.5, al=al, cu=cu, seed=2024)
    f = result.figures
    fraction = f["transmitted"].value / PHOTONS, f["transmitted"].standard_error / PHOTONS
    ratios = [f[name] for name in ("exit_scatter_to_primary", "exit_energy_scatter_to_primary")]
    # 150 kV is shown at the 149.5 kV it was computed at.
    expected = (f"{beam}, {result.settings.kv:g} kV: {fraction[0]:.6f}±{fraction[1]:.6f}, "
                + ", ".join(f"{r.value:.3f}±{r.standard_error:.3f}" for r in ratios))
    assert expected in lines


def test_a_bad_photon_count_is_refused_and_makes_nothing(source_dir, tmp_path):
    for photons in ("lots", "-5", "1"):
        done = make_figures(source_dir, tmp_path / "out", photons)
        assert done.returncode != 0 and "QUENTRA_LESSON_PHOTONS" in done.stderr, done.stderr
        assert not (tmp_path / "out").exists()
