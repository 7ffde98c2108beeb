"""Named tables, pandas frames, quality over arrays and the filtration for an HVL."""
import dataclasses
import re
import subprocess
import sys
from decimal import Decimal

import numpy as np
import pytest

import quentra


def run_python(code):
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_import_loads_neither_pandas_nor_matplotlib_until_asked():
    out = run_python("import sys, quentra\n"
                     "print('pandas' in sys.modules, 'matplotlib' in sys.modules)\n"
                     "quentra.Tables().quality(80).to_pandas()\n"
                     "print('pandas' in sys.modules, 'matplotlib' in sys.modules)\n"
                     "quentra.plot.spectrum\n"
                     "print('matplotlib' in sys.modules)\n")
    assert out.split() == ["False", "False", "True", "False", "True"]


def test_to_pandas_without_pandas_names_the_package():
    out = run_python("import sys\n"
                     "sys.modules['pandas'] = None\n"
                     "import quentra\n"
                     "try:\n"
                     "    quentra.Tables().spectrum(80).to_pandas()\n"
                     "except ImportError as error:\n"
                     "    print(error)\n")
    assert "python3-pandas" in out


@pytest.fixture(scope="module")
def result(tables):
    return tables.run(3000, kv=80, seed=7, dose=True, exit_image=True)


@pytest.mark.parametrize("table", [
    lambda r: r.spectrum_table(), lambda r: r.depth_dose_table(), lambda r: r.exit_image.table(),
    lambda r: r.dose_grid.table(),
], ids=["spectrum", "depth_dose", "exit_image", "dose_grid"])
def test_a_standard_error_is_named_after_its_column_with_the_unit(result, table):
    # axis_dose_pGy's error is axis_dose_standard_error_pGy; a count's,
    # such as primary's, primary_standard_error.
    names = table(result).names
    errors = [name for name in names if "_standard_error" in name]
    assert errors and all(name.replace("_standard_error", "", 1) in names for name in errors), names


def test_spectrum_table_names_the_histogram_and_exit_spectrum_columns(result):
    table = result.spectrum_table()
    assert table.shape == (301,) and len(table) == 301
    assert np.array_equal(table["energy_keV"], quentra.BIN_ENERGIES_KEV)
    assert np.array_equal(table.incident, result.histogram)
    assert np.array_equal(table["incident_standard_error"], result.histogram_standard_error, equal_nan=True)
    for name in quentra.EXIT_SPECTRUM_DTYPE.names:
        assert np.array_equal(table["exit_" + name], result.exit_spectrum[name])
        assert np.array_equal(table[f"exit_{name}_standard_error"], result.exit_spectrum_standard_error[name])
    # The exit columns add up to the figures of the same names.
    for name in ("exit_primary", "exit_single_incoherent", "exit_multiple"):
        assert table[name].sum() == result.figures[name].value
    frame = table.to_pandas()
    assert list(frame.columns) == list(table.names)
    assert frame.loc[frame.energy_keV == 40.0, "incident"].item() == result.histogram[80]
    records = table.to_numpy()
    assert records.dtype.names == table.names and records["exit_primary"][80] == result.exit_spectrum["primary"][80]


def test_a_table_is_read_only_and_names_its_columns(result):
    table = result.spectrum_table()
    with pytest.raises(ValueError):
        table["incident"][0] = 1
    with pytest.raises(AttributeError):
        table.incident = np.zeros(301)
    with pytest.raises(KeyError, match="energy_keV, incident"):
        table["exit_spectrum"]
    with pytest.raises(AttributeError, match="histogram"):
        table.histogram
    assert "incident" in table and "histogram" not in table
    assert result.histogram[0] == 0  # the result's own arrays are untouched


def test_figures_and_depth_dose_tables(result, tables):
    figures = result.figures_table().to_pandas().set_index("figure")
    assert list(figures.index) == list(result.figures)
    for name, estimate in result.figures.items():
        assert figures.loc[name, "value"] == pytest.approx(estimate.value, nan_ok=True)
        assert figures.loc[name, "standard_error"] == pytest.approx(estimate.standard_error, nan_ok=True)
    depth = result.depth_dose_table()
    assert depth.names == quentra.DEPTH_DOSE_DTYPE.names
    assert np.array_equal(depth.to_numpy(), result.depth_dose)
    with pytest.raises(quentra.InputError, match="dose=True"):
        tables.run(10, seed=1).depth_dose_table()


@pytest.mark.parametrize("grid_of, axes", [("exit_image", ("y_cm", "x_cm")),
                                           ("dose_grid", ("z_cm", "y_cm", "x_cm"))])
def test_long_form_pictures_pivot_back_to_the_arrays(result, grid_of, axes):
    picture = getattr(result, grid_of)
    frame = picture.to_pandas()
    planes = [name for name in frame.columns if name not in axes]
    assert len(frame) == getattr(picture, planes[0]).size
    for plane in planes:
        back = frame.pivot_table(index=list(axes[:-1]), columns=axes[-1], values=plane, sort=True).to_numpy()
        assert np.array_equal(back.reshape(getattr(picture, plane).shape), getattr(picture, plane)), plane
    # A pixel off the axis, to catch x and y swapped.
    row = frame.iloc[len(frame) // 3]
    index = tuple(int(np.flatnonzero(getattr(picture, axis) == row[axis])[0]) for axis in axes)
    assert all(getattr(picture, plane)[index] == row[plane] for plane in planes)


def test_spectrum_and_quality_frames(tables):
    spectrum = tables.spectrum(80, al=2)
    frame = spectrum.to_pandas()
    assert list(frame.columns) == ["energy_keV", "relative", "cumulative"]
    assert np.array_equal(frame.relative.to_numpy(), spectrum.relative)
    quality = tables.quality(150, al=2)
    row = quality.to_pandas()
    assert list(row.columns) == list(quentra.QUALITY_COLUMNS) and len(row) == 1
    assert row.kv[0] == 149.5 and row.hvl2_mm_cu[0] == quality.hvl2_mm_cu


def assert_rows_are_single_calls(tables, table, kv, inherent, al, cu):
    settings = np.broadcast_arrays(*map(np.asarray, (kv, inherent, al, cu)))
    assert table.shape == settings[0].shape
    for index in np.ndindex(table.shape):
        single = tables.quality(*(array[index].item() for array in settings))
        for name in quentra.QUALITY_COLUMNS:
            value = getattr(single.settings, name) if name in ("kv", "inherent", "al", "cu") else getattr(single, name)
            assert table[name][index] == value, (index, name)  # bit for bit


@pytest.mark.parametrize("kv, inherent, al, cu", [
    (np.arange(40, 151, 22), 2.5, 1, 0),                         # a sweep of voltages, 150 capped
    (np.array([60, 90, 120])[:, None], 2.5, [0, 1.5, 4.25], 0),  # a grid: voltage against aluminium
    (100, [1, 2.5, 4], 0, np.array([[0], [0.1]])),               # inherent against copper
    ([70], 2.5, 2, 0),                                           # one row
    ([70, 90], "3 mm", "2", 0),                                  # texts beside an array, read as alone
])
def test_quality_over_arrays_matches_the_single_calls(tables, kv, inherent, al, cu):
    table = tables.quality(kv, inherent, al, cu)
    assert isinstance(table, quentra.Table)
    assert_rows_are_single_calls(tables, table, kv, inherent, al, cu)
    frame = table.to_pandas()
    assert len(frame) == len(table) and list(frame.columns) == list(quentra.QUALITY_COLUMNS)


def test_quality_over_decimals_and_a_masked_array_with_nothing_masked(tables):
    plain = tables.quality([80, 90.5], al=2)
    for kv in ([Decimal("80"), Decimal("90.5")], np.ma.masked_array([80, 90.5], mask=[False, False])):
        table = tables.quality(kv, al=2)
        assert all(np.array_equal(table[name], plain[name]) for name in quentra.QUALITY_COLUMNS)


def test_quality_over_nothing_is_an_empty_table(tables):
    table = tables.quality(kv=[])
    assert table.shape == (0,) and len(table.to_pandas()) == 0


@pytest.mark.parametrize("arguments, error, message", [
    (dict(kv=[80, 90], al=[1, 2, 3]), quentra.InputError, r"do not broadcast together: kv \(2,\).*al \(3,\)"),
    (dict(kv=[80, "90 kV"]), TypeError, "kv wants a number or an array of numbers"),
    (dict(kv=[[80, 90], [100]]), quentra.InputError, "kv wants a number or an array of numbers, not a ragged"),
    (dict(kv=[80, 90, 100], cu=[0, -0.1, 0]), quentra.InputError, r"row \(1,\) \(kv=90.*cu=-0.1\): cu"),
    (dict(kv=[80, float("nan")]), quentra.InputError, r"row \(1,\).*kv wants a finite number"),
    # numpy reads a flag among numbers as 1, and a masked array's values
    # under the mask as any others.
    (dict(kv=[80, True]), TypeError, "kv wants a number or an array of numbers, not list holding True or False"),
    (dict(al=[[1], [np.False_]]), TypeError, "holding True or False"),
    (dict(cu=np.array([0, 1], dtype=bool)), TypeError, "not ndarray of bool"),
    (dict(kv=[Decimal("80"), "90"]), TypeError, "kv wants a number or an array of numbers, not list"),
    (dict(kv=np.ma.masked_array([80, 90, 100], mask=[False, True, False])), quentra.InputError,
     r"kv is a masked array with masked values.*kv.compressed\(\)"),
])
def test_quality_over_arrays_refuses(tables, arguments, error, message):
    with pytest.raises(error, match=message):
        tables.quality(**arguments)


def scanned_filtration(tables, kv, target, inherent, cu, most):
    """The added aluminium for the target HVL1 by a grid of single calls and linear interpolation."""
    added = np.linspace(0, most, 401)
    hvl1 = np.array([tables.quality(kv, inherent, a, cu).hvl1_mm_al for a in added])
    assert np.all(np.diff(hvl1) > 0)
    return float(np.interp(target, hvl1, added))


@pytest.mark.parametrize("kv, target, inherent, cu, most", [
    (50, 2.4, 2.5, 0, 4),
    (70, 3.2, 2.5, 0, 4),
    (100, 6.0, 2.5, 0, 10),
    (120, 10.0, 3.0, 0.1, 40),
])
def test_filtration_for_hvl_agrees_with_a_scan(tables, kv, target, inherent, cu, most):
    added = tables.filtration_for_hvl(kv, target, inherent=inherent, cu=cu)
    assert 0 < added < most
    assert added == pytest.approx(scanned_filtration(tables, kv, target, inherent, cu, most), abs=2e-3)
    # Within the stated tolerance of the crossing: the HVL1 brackets the target.
    below, above = (tables.quality(kv, inherent, added + d, cu).hvl1_mm_al for d in (-1e-5, 1e-5))
    assert below <= target <= above
    coarse = tables.filtration_for_hvl(kv, target, inherent=inherent, cu=cu, tolerance_mm=0.01)
    assert abs(coarse - added) <= 0.01


def test_filtration_for_the_unfiltered_hvl_is_none(tables):
    assert tables.filtration_for_hvl(80, tables.quality(80, al=0).hvl1_mm_al) == 0.0


@pytest.mark.parametrize("arguments, message", [
    ((80, 2.0), "below the beam's HVL1 with no added aluminium, 2.895"),
    ((80, 12.0), "beyond the HVL1 of 10.4.* that 100 mm of added aluminium gives"),
    ((30, 5.0), "beyond the HVL1"),
    ((80, 0), "hvl1_mm_al wants a positive finite number, not 0"),
    ((80, float("inf")), "hvl1_mm_al wants a positive finite number"),
    ((80, True), "hvl1_mm_al wants a positive finite number, not True"),
    ((80, 4.0, 2.5, 0, 0), "tolerance_mm wants a positive finite number"),
    ((80, 4.0, -1), "inherent"),
    (([80, 90], 4.0), "one number for each of kv, inherent and cu, not an array"),
    (([80], 4.0), "not an array"),
    ((80, 4.0, 2.5, [0, 0.1]), "not an array"),
])
def test_filtration_for_hvl_refuses(tables, arguments, message):
    with pytest.raises(quentra.InputError, match=message):
        tables.filtration_for_hvl(*arguments)


@pytest.mark.parametrize("kind", [quentra.Spectrum, quentra.BeamQuality, quentra.TubeSettings, quentra.RunResult,
                                  quentra.ExitImage, quentra.DoseGrid, quentra.Geometry, quentra.Estimate])
def test_help_documents_every_field(kind):
    fields = kind._fields if hasattr(kind, "_fields") else [field.name for field in dataclasses.fields(kind)]
    attributes = kind.__doc__.split("Attributes:", 1)[1]
    # One entry for each field: the API reference reads "a, b: ..." as a
    # field named "b (a,)" and leaves a without a description.
    shared = re.findall(r"^        (\w+(?:, \w+)+):", attributes, re.MULTILINE)
    assert not shared, shared
    named = set(re.findall(r"^        (\w+):", attributes, re.MULTILINE))
    assert set(fields) <= named, set(fields) - named
