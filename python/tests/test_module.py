"""The package's own rules: photon ranges, seeds, arguments, data lookup, progress and stopping."""
import math
import os
import re
import signal
import threading
import warnings
from decimal import Decimal
from pathlib import Path

import numpy as np
import pytest
from numpy.lib.recfunctions import structured_to_unstructured

import quentra

# A run far too long to finish during a test: only stopping it ends it.
ENDLESS = 10**12
# A run of a second or two.
LONG = 4_000_000

INTEGER_FIGURES = ["incident", "transmitted", "photoelectric", "coherent", "incoherent", "exit_primary",
                   "exit_single_incoherent", "exit_single_coherent", "exit_multiple", "left_entrance_face",
                   "left_sides"]


def added_up(results):
    return ({name: sum(getattr(r, name) for r in results) for name in INTEGER_FIGURES},
            sum(r.histogram for r in results), sum(structured_to_unstructured(r.exit_spectrum) for r in results))


def figures(result):
    return added_up([result])


def assert_same(a, b):
    assert a[0] == b[0]
    assert np.array_equal(a[1], b[1]) and np.array_equal(a[2], b[2])


def test_photon_ranges_add_up_to_the_whole_run_on_any_threads(tables):
    whole = tables.run(4000, kv=80, seed=11, threads=4)
    assert_same(figures(whole), figures(tables.run(4000, kv=80, seed=11)))
    halves = [tables.run(2000, kv=80, seed=11, threads=k + 1, first_photon=k * 2000) for k in (0, 1)]
    singles = [tables.run(1000, kv=80, seed=11, first_photon=k * 1000) for k in range(4)]
    assert_same(figures(whole), added_up(halves))
    assert_same(figures(whole), added_up(singles))
    # Another range of the same seed is another run.
    assert figures(tables.run(1000, kv=80, seed=11, first_photon=4000))[0] != figures(singles[0])[0]
    assert (whole.generator, whole.seed, whole.clock, halves[1].first_photon) == ("fine", 11, None, 2000)


def test_tracks_number_the_photons_of_their_range(tables):
    plain = tables.run(50, seed=5, first_photon=900)
    traced = tables.run(50, seed=5, first_photon=900, tracks=True)
    assert_same(figures(plain), figures(traced))
    assert set(np.unique(traced.tracks["photon"])) == set(range(901, 951))
    assert traced.tracks.dtype == quentra.TRACK_DTYPE


def test_an_unseeded_run_takes_a_seed_that_repeats_it(tables):
    first, second = tables.run(300), tables.run(300)
    assert first.seed != second.seed and first.generator == "fine" and first.clock is None
    assert not np.array_equal(first.histogram, second.histogram)
    again = tables.run(300, seed=first.seed, threads=3)
    assert_same(figures(again), figures(first))
    assert again.energy_imparted_per_photon_keV == first.energy_imparted_per_photon_keV


def test_a_ratio_met_on_few_events_warns_as_the_tool_does(tables):
    # 25 kV, REL 0.5: met on six primaries after three rounds, where the
    # ratio's bias is no longer small; the result stands, with a warning.
    with pytest.warns(RuntimeWarning, match=r"^until exit_scatter_to_primary=0\.5 was met on 6 primary photons at "
                      r"the exit face, fewer than the 100 a ratio wants: .*; ask for a smaller REL$"):
        loose = tables.run(10**9, kv=25, seed=1, until="exit_scatter_to_primary=0.5")
    assert loose.until_met and loose.exit_primary == 6
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert tables.run(10**9, kv=25, seed=1, until="transmitted=0.5").until_met
        assert tables.run(10**9, seed=1, until="exit_scatter_to_primary=0.05").until_met


@pytest.mark.parametrize("kwargs, message", [
    (dict(threads=2, clock="01:02:03"), "threads needs the fine generator: clock runs the program's own generator"),
    (dict(first_photon=1, clock="01:02:03"), "first_photon needs the fine generator"),
    (dict(seed=1, clock="01:02:03"), "clock and seed do not go together"),
    (dict(seed=1, first_photon=2**64 - 5),
     "first_photon 18446744073709551611 with photons 10 runs past the last photon index, 18446744073709551615"),
    (dict(seed=1, first_photon=2**64), "first_photon wants a whole number from 0 to 18446744073709551615"),
    (dict(first_photon=2**63 - 5, tracks=True), "first_photon 9223372036854775803: tracks number their photons"),
    (dict(seed=1, threads=0), "threads wants a whole number from 1 to 1024"),
    (dict(seed=1, threads=1025), "threads wants a whole number from 1 to 1024"),
    (dict(seed=1, threads=2.0), "threads wants a whole number"),
    (dict(seed=-1), "seed wants a whole number from 0 to 18446744073709551615, not -1"),
    (dict(seed=2**64), "seed wants a whole number"),
    (dict(seed=1, threads=2, tracks=True), "tracks are recorded for one thread; leave out threads"),
    (dict(clock="24:00:00"), 'clock wants hh:mm:ss, not "24:00:00"'),
    (dict(clock=""), 'clock wants hh:mm:ss, not ""'),
    (dict(kv=float("nan")), "kv wants a finite number, not nan"),
    (dict(photons=float("inf")), "photons wants a finite number, not inf"),
])
def test_refused_run_arguments(tables, kwargs, message):
    kwargs = {"photons": 10, **kwargs}
    with pytest.raises(ValueError, match=message.replace("(", r"\(")):
        tables.run(**kwargs)


def test_the_desktop_geometry_given_in_full_is_none_given(tables):
    none = tables.run(2000, seed=4, threads=2)
    given = tables.run(2000, seed=4, threads=2, field=20, thickness=20.0, phantom=(30, 30), fsd=80)
    assert_same(figures(given), figures(none))
    assert given.figures == none.figures
    assert given.geometry == none.geometry == quentra.Geometry(20, 20, 80, 30, 30, 20)
    assert tables.run(10, seed=1, field=(10, 5.5), fsd=1e2).geometry == (10, 5.5, 100, 30, 30, 20)
    assert none.exit_primary == none.transmitted


def test_exit_primary_leaves_out_primaries_through_the_sides(tables):
    # A 30 cm field at 80 cm is 37.5 cm wide at the exit face of a 30 cm block.
    wide = tables.run(20000, seed=4, threads=2, field=30)
    assert wide.exit_primary == wide.figures["exit_primary"].value
    assert 0 < wide.exit_primary < wide.transmitted


@pytest.mark.parametrize("kwargs, message", [
    (dict(field=0), 'field wants W or WxH, sizes in cm from 0.01 to 1000, not "0"'),
    (dict(field=(10, float("nan"))), 'field wants W or WxH, sizes in cm from 0.01 to 1000, not "10xnan"'),
    (dict(thickness=1e400), 'thickness wants a size in cm from 0.01 to 1000, not "inf"'),
    (dict(phantom=-3), 'phantom wants W or WxH, sizes in cm from 0.01 to 1000, not "-3"'),
    (dict(fsd=10**400), "fsd wants a size in cm from 0.01 to 1000, not"),
    (dict(field=(25, 5), phantom=(20, 40)), "field 25x5 (25 x 5 cm) does not fit the phantom's entrance face, "
                                            "20 x 40 cm (phantom)"),
    (dict(phantom=300, thickness=100, dose=True),
     "the dose tally of a phantom of 300 x 300 x 100 cm (phantom, thickness) takes 9000000 voxels of 1 cm, more than "
     "1048576, the most a run tallies"),
    # The default field is checked against the phantom too.
    (dict(phantom=10), "phantom 10 (10 x 10 cm) is smaller than the field, 20 x 20 cm by default: give a field that "
                       "fits with field"),
    (dict(field=20, clock="12:00:00"), "field needs the fine generator: clock runs the program's own generator on "
                                       "the desktop program's geometry"),
])
def test_refused_geometry(tables, kwargs, message):
    kwargs.setdefault("seed", None if "clock" in kwargs else 1)
    with pytest.raises(quentra.InputError, match="^" + re.escape(message)):
        tables.run(10, **kwargs)


@pytest.mark.parametrize("kwargs", [dict(field="20"), dict(fsd=True), dict(phantom=(1, 2, 3)), dict(thickness=[5])])
def test_geometry_wants_numbers(tables, kwargs):
    with pytest.raises(TypeError):
        tables.run(10, seed=1, **kwargs)


@pytest.mark.parametrize("kwargs", [dict(kv=None), dict(al=[1]), dict(photons=True), dict(clock=123000)])
def test_wrong_types_are_type_errors(tables, kwargs):
    with pytest.raises(TypeError):
        tables.run(**{"photons": 10, **kwargs})


# What the package hands the core: the request by its keywords, each part
# where its name says, never by its place in a list.
CORE_REQUEST = dict(photons="30", tube=quentra._core.TubeTexts("100", "2.5", "1", "0"), clock=None, seed=5,
                    threads=1, first_photon=0, until=None,
                    geometry=dict(field="10x5", thickness="12", phantom="25x22", fsd="90"), tracks=False, dose=False,
                    progress=None)


def test_the_core_takes_the_request_by_keyword_and_refuses_an_unknown_part(tables):
    raw = quentra._core.run(tables._data, **CORE_REQUEST)
    assert raw["geometry"] == dict(field_width_cm=10, field_height_cm=5, focus_surface_distance_cm=90,
                                   phantom_width_cm=25, phantom_height_cm=22, thickness_cm=12)
    with pytest.raises(TypeError):
        quentra._core.run(tables._data, *CORE_REQUEST.values())
    with pytest.raises(TypeError, match='geometry has no part "fds"'):
        quentra._core.run(tables._data, **{**CORE_REQUEST, "geometry": dict(fds="90")})


def test_seeded_runs_repeat_and_numbers_read_as_the_tool_reads_texts(tables):
    a = tables.run(300, kv=70, al=1.5, seed=3)
    b = tables.run("300", kv="70", al="1.5", seed=3)
    assert_same(figures(a), figures(b))
    assert a.energy_imparted_per_photon_keV == b.energy_imparted_per_photon_keV


# One rule for each kind of keyword: a flag takes True or False (numpy's
# too) and nothing else; a number takes an int, a float, a numpy scalar or a
# Decimal, never a flag; a whole number (seed, threads, first_photon) an int
# or a numpy integer.
@pytest.mark.parametrize("flag", ["tracks", "dose", "exit_image"])
@pytest.mark.parametrize("value", ["no", 2, np.int64(1), None])
def test_flags_take_only_true_or_false(tables, flag, value):
    with pytest.raises(TypeError, match=f"^{flag} wants True or False, not "):
        tables.run(10, seed=1, **{flag: value})


def test_numpy_bools_are_flags(tables):
    yes, no = tables.run(50, seed=2, dose=np.True_, tracks=np.bool_(1)), tables.run(50, seed=2, dose=np.False_)
    assert yes.depth_dose is not None and yes.tracks is not None and no.depth_dose is None
    assert_same(figures(yes), figures(no))


@pytest.mark.parametrize("kwargs, plain", [
    (dict(kv=Decimal("80"), inherent=Decimal("2.5"), al=Decimal("1.25E0"), cu=Decimal("1E-1")),
     dict(kv=80, inherent=2.5, al=1.25, cu=0.1)),
    (dict(kv=np.float32(80.5), al=np.int16(2), cu=np.float64(0)), dict(kv=float(np.float32(80.5)), al=2, cu=0)),
    (dict(photons=Decimal("300"), field=(Decimal("10"), np.float32(5.5)), thickness=Decimal("12.5"),
          phantom=np.int8(25), fsd=Decimal("1E+2")), dict(photons=300, field=(10, 5.5), thickness=12.5, phantom=25,
                                                           fsd=100)),
])
def test_decimals_and_numpy_scalars_are_the_numbers_they_hold(tables, kwargs, plain):
    assert_same(figures(tables.run(**{"photons": 300, "seed": 6, **kwargs})),
                figures(tables.run(**{"photons": 300, "seed": 6, **plain})))
    tube = {name: kwargs[name] for name in ("kv", "inherent", "al", "cu") if name in kwargs}
    if tube:
        assert tables.quality(**tube) == tables.quality(**{name: plain[name] for name in tube})
        assert tables.filtration_for_hvl(Decimal("90"), Decimal("3.5"), tolerance_mm=Decimal("0.01")) == \
            tables.filtration_for_hvl(90, 3.5, tolerance_mm=0.01)


@pytest.mark.parametrize("kwargs, error, message", [
    (dict(kv=True), TypeError, "kv wants a number, not bool"),
    (dict(al=np.True_), TypeError, "al wants a number"),
    (dict(photons=np.False_), TypeError, "photons wants a number"),
    (dict(field=True), TypeError, "field wants a size in cm, not bool"),
    (dict(phantom=(30, np.True_)), TypeError, "phantom wants a size in cm"),
    (dict(threads=True), quentra.InputError, "threads wants a whole number from 1 to 1024, not True"),
    (dict(seed=Decimal("4")), quentra.InputError, "seed wants a whole number"),
    (dict(kv=Decimal("NaN")), quentra.InputError, "kv wants a finite number, not nan"),
    (dict(cu=Decimal("sNaN")), quentra.InputError, "cu wants a finite number, not nan"),
    (dict(photons=Decimal("-Infinity")), quentra.InputError, "photons wants a finite number, not -inf"),
])
def test_numbers_refuse_flags_and_what_is_not_finite(tables, kwargs, error, message):
    with pytest.raises(error, match="^" + re.escape(message)):
        tables.run(**{"photons": 10, "seed": 1, **kwargs})


# What a Japanese input method types, full width, reads as its ASCII form.
@pytest.mark.parametrize("typed, ascii", [
    (dict(al="１"), dict(al=1)),
    (dict(kv="８０", inherent="２．５ｍｍ"), dict(kv=80, inherent=2.5)),
    (dict(cu="　１ｅ－１"), dict(cu=0.1)),
])
def test_full_width_texts_read_as_their_ascii_forms(tables, typed, ascii):
    a, b = tables.spectrum(**typed), tables.spectrum(**ascii)
    assert np.array_equal(a.relative, b.relative)
    assert tables.run("３", seed=3, **typed).incident == 3


def test_default_data_is_found_beside_the_package():
    data = Path(quentra.Tables().data_dir)
    assert {"ICRU.dat", "Tungsten.dat", "Aluminum.dat", "Copper.dat", "Air.dat"} <= {p.name for p in data.iterdir()}
    package = Path(quentra.__file__).resolve().parent
    assert data.resolve().parts[:-2] == package.parts[:-2]  # build/share/quentra beside build/python/quentra


def test_missing_data_names_the_folder(tmp_path):
    with pytest.raises(ValueError, match=f"{tmp_path}/none.*ICRU.dat"):
        quentra.Tables(tmp_path / "none")


def test_broken_air_table_stops_only_the_beam_quality(data_copy):
    (data_copy / "Air.dat").write_text("2\n0.001, x\n")
    tables = quentra.Tables(data_copy)
    assert len(tables.spectrum(80).energy_keV) == 159
    with pytest.raises(ValueError, match="Air.dat: line 2"):
        tables.quality(80)
    # A table of settings passes the data file's fault on as it is, not as a
    # row's refusal.
    with pytest.raises(quentra.DataFileError, match="Air.dat: line 2"):
        tables.quality([80, 90])


def test_every_fault_of_input_is_an_input_error(tables):
    assert issubclass(quentra.DataFileError, quentra.InputError)
    with pytest.raises(quentra.InputError, match="ICRU.dat: cannot be opened"):
        quentra.Tables(tables.data_dir + "/none")


@pytest.mark.parametrize("threads", [1, 4])
def test_progress_reaches_the_total(tables, threads):
    calls = []
    tables.run(400_000, seed=1, threads=threads, progress=lambda done, total: calls.append((done, total)))
    assert calls[-1] == (400_000, 400_000)
    done = [d for d, _ in calls]
    assert done == sorted(done) and all(t == 400_000 for _, t in calls)


class Stop(Exception):
    pass


@pytest.mark.parametrize("threads", [1, 4])
def test_an_exception_from_progress_ends_the_run(tables, threads):
    def progress(done, total):
        raise Stop

    with pytest.raises(Stop):
        tables.run(ENDLESS, seed=1, threads=threads, progress=progress)


@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_the_run(tables, threads):
    # Python's own handler, even where the suite was started with SIGINT
    # ignored (a background job of a script).
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            tables.run(ENDLESS, seed=1, threads=threads)
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, before)
    # The module is still usable afterwards.
    assert tables.run(10, seed=1).incident == 10


def test_other_threads_run_while_a_run_runs(tables):
    worker = threading.Thread(target=tables.run, args=(LONG,), kwargs=dict(seed=1))
    worker.start()
    # Were the lock on the interpreter held by the run, this thread would
    # wake only once or twice, before and after it.
    wakes = 0
    while worker.is_alive():
        wakes += 1
        threading.Event().wait(0.01)
    assert wakes >= 20


def test_progress_of_the_largest_run_is_a_whole_number(tables):
    seen = []

    def progress(done, total):
        seen.append(total)
        raise Stop

    with pytest.raises(Stop):
        tables.run(2**62, seed=1, threads=1024, progress=progress)
    assert seen == [2**62] and type(seen[0]) is int


@pytest.mark.parametrize("call, error, message", [
    (lambda t: t.run(-5), "InputError", 'photons: the count must not be negative, not "-5"'),
    (lambda t: t.run("-5"), "InputError", 'photons: the count must not be negative, not "-5"'),
    (lambda t: t.run(-0.5), "InputError", 'photons: the count must not be negative, not "-0.5"'),
    (lambda t: t.run("-1e3 photons"), "InputError", 'photons: the count must not be negative, not "-1e3 photons"'),
    (lambda t: t.quality("abc"), "InputError",
     'kv: the tube settings give no photons at or above 5 keV (kv = 0 kV, read from "abc")'),
    (lambda t: t.spectrum(""), "InputError",
     'kv: the tube settings give no photons at or above 5 keV (kv = 0 kV, read from "")'),
    (lambda t: t.run(10, kv=-100), "InputError",
     "kv: the tube settings give no photons at or above 5 keV (kv = -100 kV)"),
    (lambda t: t.run(10, seed=-1), "InputError", "seed wants a whole number"),
    (lambda t: t.run(10, kv=float("nan")), "InputError", "kv wants a finite number"),
    (lambda t: quentra.Tables(t.data_dir + "/none"), "DataFileError", "ICRU.dat: cannot be opened"),
])
def test_refusals_name_the_keyword_and_are_the_package_s_exceptions(tables, call, error, message):
    with pytest.raises(getattr(quentra, error)) as refused:
        call(tables)
    assert message in str(refused.value)
    assert isinstance(refused.value, ValueError)
    assert type(refused.value).__name__ in quentra.__all__ and type(refused.value).__module__ == "quentra"


@pytest.mark.parametrize("name", ["InputError", "DataFileError"])
def test_the_exceptions_are_documented(name):
    cls = getattr(quentra, name)
    assert issubclass(cls, ValueError) and cls is getattr(quentra._core, name)
    assert "ValueError" in cls.__doc__ and len(cls.__doc__) > 80


def test_nothing_is_sent_for_zero_and_minus_zero(tables):
    assert tables.run(0).incident == tables.run(-0.0).incident == tables.run("abc").incident == 0


@pytest.mark.parametrize("kv, used", [(200, 149.5), (150, 149.5), ("1e9", 149.5), (149.9, 149.9), (80, 80)])
def test_the_voltage_cap_shows_in_the_settings_used(tables, kv, used):
    expected = quentra.TubeSettings(kv=used, inherent=1.5, al=2, cu=0.1)
    spectrum = tables.spectrum(kv, inherent=1.5, al=2, cu=0.1)
    quality = tables.quality(kv, inherent="1.5 mm", al=2, cu=0.1)
    run = tables.run(100, kv, inherent=1.5, al=2, cu="0.1", seed=1)
    assert spectrum.settings == quality.settings == run.settings == expected
    # The figures are those of the voltage used.
    assert quality == tables.quality(used, inherent=1.5, al=2, cu=0.1)
    assert np.array_equal(spectrum.relative, tables.spectrum(used, inherent=1.5, al=2, cu=0.1).relative)


@pytest.mark.parametrize("name", ["RunResult", "BeamQuality", "Spectrum", "TubeSettings", "ExitImage", "DoseGrid"])
def test_every_field_is_documented_where_help_shows_it(name):
    import dataclasses
    import pydoc
    cls = getattr(quentra, name)
    text = pydoc.render_doc(cls, renderer=pydoc.plaintext)
    attributes = cls.__doc__.split("Attributes:")[1]
    for field in dataclasses.fields(cls):
        assert f"{field.name}:" in attributes or f"{field.name}," in attributes, field.name
        assert field.name in text


def test_a_result_is_short_and_names_its_parts(tables):
    result = tables.run(300, kv=90, seed=8, tracks=True)
    for shown in (result, tables.spectrum(90), tables.quality(90)):
        assert len(repr(shown)) < 300, repr(shown)
    assert repr(result).startswith("<quentra.RunResult 90 kV")
    # One count, under both names.
    assert result.exit_primary == result.transmitted
    assert "exit_primary" not in {f.name for f in __import__("dataclasses").fields(result)}
    assert result.exit_spectrum.dtype == quentra.EXIT_SPECTRUM_DTYPE and result.exit_spectrum.shape == (301,)
    kinds = result.exit_spectrum.dtype.names
    assert kinds == ("primary", "single_incoherent", "single_coherent", "multiple")
    assert [result.exit_spectrum[k].sum() for k in kinds] == [
        result.exit_primary, result.exit_single_incoherent, result.exit_single_coherent, result.exit_multiple]


def central_scatter_to_primary(result, half=1.0):
    """Scattered over primary photons in the exit face's central 2 x 2 cm, and its standard error: a photon
    lands in one pixel at most, as one kind, so the delta method's cross sum is zero."""
    image = result.exit_image
    x, y = np.meshgrid(image.x_cm, image.y_cm, indexing="xy")
    inside = (np.abs(x) < half) & (np.abs(y) < half)
    s, p, n = image.scattered[inside].sum(), image.primary[inside].sum(), result.incident
    ratio = s / p
    return ratio, ratio * math.sqrt(n / (n - 1) * ((1 - s / n) / s + (1 - p / n) / p + 2 / n))


def test_scatter_behind_the_field_centre_rises_with_field_size_and_thickness(tables):
    # Over the whole exit face the ratio hardly moves with the field (primaries and scatter both grow with
    # its area); behind the centre it rises, as a radiograph's contrast falls.
    for key, sizes in (("field", (5, 10, 20)), ("thickness", (5, 10, 20))):
        ratios = [central_scatter_to_primary(tables.run(1_000_000, seed=40 + k, threads=8, exit_image=True,
                                                        **{key: k})) for k in sizes]
        for (low, low_se), (high, high_se) in zip(ratios, ratios[1:]):
            assert high - low > 2 * math.hypot(low_se, high_se), (key, ratios)


def test_the_dose_grid_adds_up_to_the_imparted_energy_and_to_the_slabs(tables):
    result = tables.run(20000, seed=3, threads=2, dose=True)
    grid = result.dose_grid
    assert grid.energy_keV.shape == grid.dose_standard_error_pGy.shape == (20, 30, 30)
    assert np.allclose(grid.x_cm, np.arange(-14.5, 15)) and np.allclose(grid.z_cm, np.arange(0.5, 20))
    assert grid.energy_keV.sum() == pytest.approx(result.energy_imparted_per_photon_keV, rel=1e-12, abs=1e-6)
    # Each 1 cm layer of voxels holds two 0.5 cm slabs.
    slabs = result.depth_dose["energy_keV"]
    assert np.allclose(slabs[0::2] + slabs[1::2], grid.energy_keV.sum(axis=(1, 2)), rtol=1e-12, atol=0)
    # The beam's axis runs between the four central columns of voxels.
    assert (grid.energy_keV[:10, 14:16, 14:16] > 0).all()
    assert (grid.energy_standard_error_keV[:10, 14:16, 14:16] > 0).all()
    # Either request tallies it; a run with neither has none.
    image_only = tables.run(20000, seed=3, exit_image=True).dose_grid
    assert np.array_equal(image_only.energy_keV, grid.energy_keV)
    assert tables.run(100, seed=3).dose_grid is None


@pytest.mark.parametrize("phantom, thickness, field, x, y, z", [
    # Voxels cut short by the faces in y and z, whole ones in x; the field covers the entrance face.
    ((10, 7.5), 3.3, (10, 7.5), np.arange(-4.5, 5), [*np.arange(-3.25, 3), 3.5], [0.5, 1.5, 2.5, 3.15]),
    # A phantom thinner and narrower than one voxel: a single cut-short voxel across.
    ((0.6, 2), 0.25, (0.6, 2), [0.0], [-0.5, 0.5], [0.125]),
])
def test_the_dose_grid_s_cut_short_voxels_have_their_true_centres_and_volumes(tables, phantom, thickness, field,
                                                                               x, y, z):
    grid = tables.run(20000, seed=5, phantom=phantom, thickness=thickness, field=field, dose=True).dose_grid
    assert grid.energy_keV.shape == (len(z), len(y), len(x))
    for got, expected in ((grid.x_cm, x), (grid.y_cm, y), (grid.z_cm, z)):
        assert np.allclose(got, expected, rtol=0, atol=1e-12), got

    def widths(centres, low):
        # Each voxel runs from the last one's end to twice its centre beyond.
        edges = [low]
        for c in centres:
            edges.append(2 * c - edges[-1])
        return np.diff(edges)

    volume = (widths(grid.z_cm, 0)[:, None, None] * widths(grid.y_cm, -phantom[1] / 2)[None, :, None]
              * widths(grid.x_cm, -phantom[0] / 2)[None, None, :])
    pgy_per_kev = 1.602176634e-16 / (volume * 1.00e-3) * 1e12
    assert np.allclose(grid.dose_pGy, grid.energy_keV * pgy_per_kev, rtol=1e-12, atol=0)
    assert np.allclose(grid.dose_standard_error_pGy, grid.energy_standard_error_keV * pgy_per_kev, rtol=1e-12, atol=0)
    # The corner voxel, cut short every way it can be, took up energy: its dose is not a whole voxel's.
    assert grid.energy_keV[-1, -1, -1] > 0
    assert grid.dose_pGy[-1, -1, -1] != pytest.approx(grid.energy_keV[-1, -1, -1] * 1.602176634e-16 / 1e-3 * 1e12)
