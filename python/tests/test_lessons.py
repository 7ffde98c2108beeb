"""docs/lessons/make_figures.py makes every lesson's figures and prints the module's numbers."""
import math
import os
import subprocess
import sys

import numpy as np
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
    assert sorted(p.name for p in folder.iterdir()) == ["01-filtration.png", "02-voltage.png",
                                                        "03-field-and-thickness.png", "04-depth-dose.png",
                                                        "05-exit-picture.png"]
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
    output = {line.split(": ")[0]: float(line.rsplit(", ", 1)[1].removesuffix(" %"))
              for line in lines if line.startswith("curve ")}
    assert output["curve 0 mm Cu, 0 mm Al"] == 100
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


def shown(value, error, digits):
    """As the script prints a figure: inf and nan as the tool does."""
    def one(x):
        return "undefined" if math.isnan(x) else "inf" if math.isinf(x) else f"{x:.{digits}f}"
    return f"{one(value)}±{one(error)}"


def centre(image, incident, scattered, primary):
    """Scattered over primary in the central 2 x 2 cm: counts that a photon joins one of at most, so the delta
    method's terms are multinomial."""
    x, y = np.meshgrid(image.x_cm, image.y_cm, indexing="xy")
    inside = (np.abs(x) < 1) & (np.abs(y) < 1)
    s, p, n = scattered[inside].sum(), primary[inside].sum(), incident
    if p == 0:
        return (math.inf if s else math.nan), math.nan
    ratio = s / p
    if s == 0:
        return ratio, math.nan
    return ratio, ratio * math.sqrt(n / (n - 1) * ((1 - s / n) / s + (1 - p / n) / p + 2 / n))


# The lessons that look at small regions run more photons than the others, at every count.
@pytest.mark.parametrize("line, geometry", [("field side 5", dict(field=5, thickness=20)),
                                            ("field side 30", dict(field=30, thickness=20)),
                                            ("thickness 10", dict(field=20, thickness=10)),
                                            ("thickness 30", dict(field=20, thickness=30))])
def test_field_and_thickness_numbers_are_the_module_s(made, tables, line, geometry):
    _, lines = made
    result = tables.run(4 * PHOTONS, kv=100, inherent=2.5, al=0, cu=0, seed=2024, exit_image=True, **geometry)
    whole = result.figures["exit_scatter_to_primary"]
    image = result.exit_image
    central = centre(image, result.incident, image.scattered, image.primary)
    f, n = result.figures, result.incident
    # Every photon is one kind or none at the exit face: the scattered count's error is binomial.
    scattered = sum(f[kind].value for kind in ("exit_single_incoherent", "exit_single_coherent", "exit_multiple"))
    counts = [(f["exit_primary"].value, f["exit_primary"].standard_error),
              (scattered, math.sqrt(scattered * (n - scattered) / (n - 1)))]
    assert f"{line}: {shown(*whole, 4)}, {shown(*central, 4)}, " + ", ".join(
        shown(value * 1000 / n, error * 1000 / n, 3) for value, error in counts) in lines


@pytest.mark.parametrize("kv", [60, 120])
def test_depth_dose_numbers_are_the_module_s(made, tables, kv):
    _, lines = made
    rows = tables.run(25 * PHOTONS, kv=kv, inherent=2.5, al=0, cu=0, seed=2024, dose=True).depth_dose
    printed = [line for line in lines if line.startswith(f"depth {kv} kV, ")]
    # The axis dose is printed in fGy, 10^-3 pGy.
    assert printed == [f"depth {kv} kV, {r['depth_cm']:g} cm: "
                       f"{shown(1e3 * r['axis_dose_pGy'], 1e3 * r['axis_dose_standard_error_pGy'], 4)}, "
                       f"{shown(r['energy_keV'], r['energy_standard_error_keV'], 4)}, "
                       f"{shown(r['first_interaction_keV'], r['first_interaction_standard_error_keV'], 4)}"
                       for r in rows]
    entrance, exit_ = rows[0], rows[-1]
    ratio = entrance["axis_dose_pGy"] / exit_["axis_dose_pGy"] if exit_["axis_dose_pGy"] else math.inf
    error = (ratio * math.hypot(entrance["axis_dose_standard_error_pGy"] / entrance["axis_dose_pGy"],
                                exit_["axis_dose_standard_error_pGy"] / exit_["axis_dose_pGy"])
             if math.isfinite(ratio) else math.nan)
    assert f"entrance/exit {kv} kV: {shown(ratio, error, 1)}" in lines
    # The last slab's fall, which the lesson quotes: one less the last slab's dose over the one before.
    last, before = (rows[i]["axis_dose_pGy"] for i in (-1, -2))
    last_error, before_error = (rows[i]["axis_dose_standard_error_pGy"] for i in (-1, -2))
    fall = (1 - last / before, last / before * math.hypot(last_error / last, before_error / before)) \
        if last and before else (math.nan, math.nan)
    assert f"fall {kv} kV, last slab (19.25 to 19.75 cm): {shown(*fall, 3)}" in lines


def test_exit_picture_numbers_are_the_module_s(made, tables):
    _, lines = made
    result = tables.run(10 * PHOTONS, kv=80, inherent=2.5, al=0, cu=0, seed=2024, exit_image=True)
    image, n = result.exit_image, result.incident
    ratio, error = centre(image, n, image.scattered, image.primary)
    kept = 1 / (1 + ratio), error / (1 + ratio) ** 2
    assert f"centre by number: {shown(ratio, error, 3)}, {shown(*kept, 3)}" in lines
    by_energy = next(line for line in lines if line.startswith("centre by energy: "))
    x, y = np.meshgrid(image.x_cm, image.y_cm, indexing="xy")
    inside = (np.abs(x) < 1) & (np.abs(y) < 1)
    energy_ratio = image.scattered_energy_keV[inside].sum() / image.primary_energy_keV[inside].sum()
    assert by_energy.startswith(f"centre by energy: {energy_ratio:.3f}±")
    # The profile: the two rows either side of the axis, per pixel, per million incident photons.
    per, middle = 1e6 / n, [29, 30]
    assert list(image.y_cm[middle]) == [-0.25, 0.25]
    for column in (10, 30, 45):
        expected = [(getattr(image, kind)[middle, column].mean() * per,
                     math.hypot(*getattr(image, error)[middle, column]) / 2 * per)
                    for kind, error in (("primary", "primary_standard_error"),
                                        ("scattered", "scattered_standard_error"),
                                        ("primary_energy_keV", "primary_energy_standard_error_keV"),
                                        ("scattered_energy_keV", "scattered_energy_standard_error_keV"))]
        printed = ", ".join(shown(*e, digits) for e, digits in zip(expected, (2, 2, 1, 1)))
        assert f"profile x {image.x_cm[column]:g}: {printed}" in lines


def test_a_bad_photon_count_is_refused_and_makes_nothing(source_dir, tmp_path):
    for photons in ("lots", "-5", "1"):
        done = make_figures(source_dir, tmp_path / "out", photons)
        assert done.returncode != 0 and "QUENTRA_LESSON_PHOTONS" in done.stderr, done.stderr
        assert not (tmp_path / "out").exists()
