"""The module gives what quentra-sim gives for the same inputs, bit for bit."""
import csv
import io
import json
import math
import re

import numpy as np
import pytest

import quentra

TUBES = [
    dict(kv=100, inherent=2.5, al=1, cu=0),
    dict(kv=60, inherent=2.5, al=0, cu=0),
    dict(kv=149.5, inherent=2.5, al=1, cu=0.3),
    dict(kv="80.25", inherent="1.5", al="3", cu="0.05"),
]


def tube_args(tube):
    return [w for name, value in tube.items() for w in (f"--{name}", value)]


def printed(stdout):
    """The "name: value" lines of a run or of --quality."""
    return dict(line.split(": ", 1) for line in stdout.splitlines() if ": " in line)


def csv_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def figure_text(x, decimals):
    if math.isnan(x):
        return "undefined"
    if math.isinf(x):
        return "inf"
    return f"{x:.{decimals}f}"


def error_texts(errors):
    return [figure_text(x, 1) for x in errors]


@pytest.mark.parametrize("tube", TUBES)
def test_spectrum_and_quality(tables, sim, tube):
    status, out, err = sim("spectrum", "--quality", "--data", tables.data_dir, *tube_args(tube))
    assert status == 0, err
    table, quality_text = out.split("\n\n")
    rows = list(csv.DictReader(io.StringIO(table)))
    energy, relative, cumulative = tables.spectrum(**tube)
    assert len(rows) == len(energy)
    for row, e, r, c in zip(rows, energy, relative, cumulative):
        assert (float(row["energy_keV"]), float(row["relative"]), float(row["cumulative"])) == (e, r, c)

    expected = printed(quality_text)
    quality = tables.quality(**tube)
    assert list(expected) == [name for name in vars(quality) if name != "settings"]
    for name, text in expected.items():
        decimals = len(text.split(".")[1])
        assert f"{getattr(quality, name):.{decimals}f}" == text, name


# Another geometry, as the keywords and as the tool's options.
OTHER_GEOMETRY = dict(field=(10, 5), thickness=10, phantom=(40, 30.5), fsd=100.25)
OTHER_GEOMETRY_OPTIONS = ["--field", "10x5", "--thickness", "10", "--phantom", "40x30.5", "--fsd", "100.25"]

RUNS = [
    # photons, tube, clock, seed, threads, tracks, geometry
    (2000, TUBES[0], None, 7, 1, True, None),
    (3001, TUBES[1], None, 7, 3, False, None),
    (500, TUBES[2], "12:34:56", None, 1, True, None),
    (1500, TUBES[3], None, 2**64 - 1, 2, False, None),
    (700, TUBES[3], "01:02:03", None, 1, False, None),
    (0, TUBES[0], None, 3, 1, False, None),
    (2500, TUBES[0], None, 5, 3, False, OTHER_GEOMETRY),
    (400, TUBES[1], None, 5, 1, True, OTHER_GEOMETRY),
]


@pytest.mark.parametrize("photons, tube, clock, seed, threads, tracks, geometry", RUNS)
def test_run(tables, sim, tmp_path, photons, tube, clock, seed, threads, tracks, geometry):
    args = ["run", "--data", tables.data_dir, "--photons", photons, *tube_args(tube),
            "--histogram", tmp_path / "h.csv", "--exit-spectrum", tmp_path / "e.csv", "--json", tmp_path / "r.json"]
    if geometry:
        args += OTHER_GEOMETRY_OPTIONS
    if clock:
        args += ["--clock", clock]
    if seed is not None:
        args += ["--seed", seed, "--threads", threads]
    if tracks:
        args += ["--tracks", tmp_path / "t.csv"]
    status, out, err = sim(*args)
    assert status == 0, err
    result = tables.run(photons, **tube, clock=clock, seed=seed, threads=threads, tracks=tracks, **(geometry or {}))
    assert tuple(result.geometry) == tuple(json.load(open(tmp_path / "r.json"))["geometry"].values())

    # Every printed figure, in order, as the tool formats it.
    expected = printed(out)
    assert list(result.figures) == list(expected)
    ours = {}
    for name, (value, error) in result.figures.items():
        if name in quentra._core.counter_names:  # the window's counters, exact as it shows them
            ours[name] = f"{value}"
        elif isinstance(value, int):
            ours[name] = f"{value} \u00b1 {figure_text(error, 1)}"
        else:
            decimals = len(expected[name].split(" ")[0].split(".")[1]) if "." in expected[name] else 6
            ours[name] = f"{figure_text(value, decimals)} \u00b1 {figure_text(error, decimals)}"
    assert ours == expected
    # The attributes of old are the figures' values.
    for name in ("transmitted", "coherent", "left_sides", "exit_multiple", "incident"):
        assert getattr(result, name) == result.figures[name].value
    # And the tool's JSON holds the same figures, bit for bit (null where
    # there is none).
    written = json.load(open(tmp_path / "r.json"))["figures"]
    assert list(written) == list(result.figures)
    for name, f in written.items():
        for part, ours in zip(("value", "standard_error"), result.figures[name]):
            theirs = f[part]
            assert (not math.isfinite(ours)) if theirs is None else ours == theirs and type(ours) is type(theirs), \
                (name, part)

    histogram = np.zeros(301, dtype=np.int64)
    rows = csv_rows(tmp_path / "h.csv")
    for row in rows:
        histogram[int(row["bin"])] = int(row["count"])
    assert np.array_equal(result.histogram, histogram)
    shown = [int(row["bin"]) for row in rows]
    assert error_texts(result.histogram_standard_error[shown]) == [row["standard_error"] for row in rows]

    # The columns by the names the tool gives them, each followed by its error.
    rows = csv_rows(tmp_path / "e.csv")
    names = result.exit_spectrum.dtype.names
    assert [c for name in names for c in (name, f"{name}_standard_error")] == list(rows[0])[2:]
    assert result.exit_spectrum_standard_error.dtype.names == names
    for name in names:
        column = np.zeros(301, dtype=np.int64)
        for row in rows:
            column[int(row["bin"])] = int(row[name])
        assert np.array_equal(result.exit_spectrum[name], column), name
        assert error_texts(result.exit_spectrum_standard_error[name][1:]) == \
            [row[f"{name}_standard_error"] for row in rows], name

    if tracks:
        rows = csv_rows(tmp_path / "t.csv")
        assert len(rows) == len(result.tracks) > 0
        for row, point in zip(rows, result.tracks):
            assert (int(row["photon"]), row["kind"], float(row["x"]), float(row["y"]), float(row["z"]),
                    int(row["colour"])) == tuple(point.tolist())
    else:
        assert result.tracks is None


# The tool's refusal, and what the module adds to it: the tool's words for
# settings without photons name no entry, the module names the keyword.
@pytest.mark.parametrize("tube, entry, added", [
    (dict(kv=100, inherent=-1, al=1, cu=0), "inherent", ""),
    (dict(kv=100, inherent=2.5, al="-0.5", cu=0), "al", ""),
    (dict(kv=3, inherent=2.5, al=1, cu=0), "kv", " (kv = 3 kV)"),
    (dict(kv=30, inherent=2.5, al=1, cu=1000), "cu", " (cu = 1000 mm)"),
    (dict(kv="abc", inherent=2.5, al=1, cu=0), "kv", ' (kv = 0 kV, read from "abc")'),
    (dict(kv="4 kV", inherent=2.5, al=1, cu=0), "kv", ' (kv = 4 kV, read from "4 kV")'),
])
def test_refused_tube_settings_say_what_the_tool_says_with_the_keyword(tables, sim, tube, entry, added):
    status, _, err = sim("spectrum", "--data", tables.data_dir, *tube_args(tube))
    assert status == 1
    message = err.strip().removeprefix("quentra-sim: ").replace(f"--{entry}", entry)
    if added:
        message = f"{entry}: {message}{added}"
    for call in (tables.spectrum, tables.quality, lambda **t: tables.run(10, **t)):
        with pytest.raises(ValueError) as refused:
            call(**tube)
        assert str(refused.value) == message


def test_broken_data_file_says_what_the_tool_says(sim, data_copy):
    import quentra
    icru = data_copy / "ICRU.dat"
    lines = icru.read_text().splitlines(keepends=True)
    lines[3] = lines[3].replace(",", ";", 1)
    icru.write_text("".join(lines))
    status, _, err = sim("run", "--data", data_copy, "--photons", 1)
    assert status == 1 and "ICRU.dat: line 4" in err
    with pytest.raises(ValueError) as refused:
        quentra.Tables(data_copy)
    assert str(refused.value) == err.strip().removeprefix("quentra-sim: ")


def tool_column(name):
    """The tool's CSV column of a Python column: the tool's names for an
    error leave out the unit (axis_dose_standard_error_pGy is its
    axis_dose_standard_error)."""
    return re.sub(r"_standard_error_(keV|pGy)$", "_standard_error", name)


def test_dose_and_exit_image(tables, sim, tmp_path):
    """depth_dose and exit_image hold the numbers of --depth-dose and
    --exit-image to their printed digits; without dose or exit_image a run
    gives neither and the same figures."""
    depth, image = tmp_path / "depth.csv", tmp_path / "image.csv"
    status, out, err = sim("run", "--photons", "3000", "--seed", "8", "--threads", "2", "--data", tables.data_dir,
                           "--depth-dose", str(depth), "--exit-image", str(image))
    assert status == 0, err
    result = tables.run(3000, seed=8, threads=3, dose=True, exit_image=True)
    rows = csv_rows(depth)
    assert len(rows) == len(result.depth_dose) == 40
    for row, r in zip(rows, result.depth_dose):
        for name in quentra.DEPTH_DOSE_DTYPE.names:
            assert float(row[tool_column(name)]) == pytest.approx(r[name], rel=1e-8, abs=1e-300), name
    pixels = csv_rows(image)
    im = result.exit_image
    assert im.primary.shape == (60, 60) and im.x_cm.shape == (60,)
    assert im.primary.sum() == result.exit_primary
    assert im.scattered.sum() == result.exit_single_incoherent + result.exit_single_coherent + result.exit_multiple
    for row in pixels[::97]:
        x = int(round((float(row["x_cm"]) - im.x_cm[0]) / 0.5))
        y = int(round((float(row["y_cm"]) - im.y_cm[0]) / 0.5))
        for name in ("primary", "scattered", "primary_energy_keV", "scattered_energy_standard_error_keV"):
            assert float(row[tool_column(name)]) == pytest.approx(getattr(im, name)[y, x], rel=1e-8), name

    # Only one asked for still gives it; neither gives none, and the same run.
    assert tables.run(3000, seed=8, exit_image=True).depth_dose is None
    plain = tables.run(3000, seed=8)
    assert plain.depth_dose is None and plain.exit_image is None
    assert plain.figures == result.figures
