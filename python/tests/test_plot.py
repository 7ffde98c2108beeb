"""quentra.plot draws with the Agg backend, and its error bars are the standard errors."""
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import quentra  # noqa: E402
import quentra.plot  # noqa: E402


@pytest.fixture
def ax():
    figure, axes = plt.subplots()
    yield axes
    figure.canvas.draw()  # every test's drawing renders
    plt.close(figure)


def bar_halves(container):
    """Half the length of each vertical error bar of an ErrorbarContainer."""
    (bars,) = container[2]
    return np.array([0.5 * abs(segment[1, 1] - segment[0, 1]) for segment in bars.get_segments()])


def test_spectrum_draws_the_beam_and_names_its_quality(tables, ax):
    spectrum, quality = tables.spectrum(80, al=2), tables.quality(80, al=2)
    (line,) = quentra.plot.spectrum(ax, spectrum, quality, color="tab:green")
    assert np.array_equal(line.get_xdata(), spectrum.energy_keV)
    assert np.sum(line.get_ydata()) == pytest.approx(100)
    assert f"HVL1 {quality.hvl1_mm_al:.2f} mm Al" in line.get_label()
    assert f"mean {quality.mean_energy_number_keV:.1f} keV" in line.get_label()
    assert line.get_label().startswith("80 kV, 2.5 + 2 mm Al, 0 mm Cu")
    assert ax.get_xlabel() == "photon energy (keV)"
    ax.set_ylabel("mine")
    (plain,) = quentra.plot.spectrum(ax, tables.spectrum(60), label="60 kV", percent=False)
    assert plain.get_label() == "60 kV" and np.array_equal(plain.get_ydata(), tables.spectrum(60).relative)
    assert ax.get_ylabel() == "mine"
    ax.legend()


def test_spectrum_refuses_a_quality_of_other_settings(tables, ax):
    with pytest.raises(quentra.InputError, match="quality is for 80 kV.*the spectrum for 90 kV"):
        quentra.plot.spectrum(ax, tables.spectrum(90), tables.quality(80))


def test_errorbar_bars_are_the_standard_errors(tables, ax):
    runs = [tables.run(2000, kv=kv, seed=3) for kv in (60, 90, 120)]
    estimates = [r.figures["exit_scatter_to_primary"] for r in runs]
    drawn = quentra.plot.errorbar(ax, [60, 90, 120], estimates, label="S/P")
    assert np.array_equal(drawn[0].get_ydata(), [e.value for e in estimates])
    assert bar_halves(drawn) == pytest.approx([e.standard_error for e in estimates])
    pairs = quentra.plot.errorbar(ax, [1, 2], [(1.0, 0.5), (2.0, 0.25)], fmt="s")
    assert bar_halves(pairs) == pytest.approx([0.5, 0.25])


@pytest.mark.parametrize("x, estimates, message", [
    ([1, 2], [(1.0, 0.1)], "1 figures for 2 x values"),
    ([1], [1.0], r"estimates\[0\] is not an Estimate"),
    ([1], [("a", 0.1)], r"estimates\[0\] is not a pair of numbers"),
])
def test_errorbar_refuses(ax, x, estimates, message):
    with pytest.raises(quentra.InputError, match=message):
        quentra.plot.errorbar(ax, x, estimates)


def test_depth_dose_draws_each_slab_with_its_error(tables, ax):
    result = tables.run(3000, kv=80, seed=5, dose=True)
    drawn = quentra.plot.depth_dose(ax, result, column="energy_keV")
    assert np.array_equal(drawn[0].get_xdata(), result.depth_dose["depth_cm"])
    assert bar_halves(drawn) == pytest.approx(result.depth_dose["energy_standard_error_keV"])
    assert "keV per incident photon" in ax.get_ylabel()
    with pytest.raises(quentra.InputError, match="dose=True"):
        quentra.plot.depth_dose(ax, tables.run(10, seed=1))
    with pytest.raises(quentra.InputError, match="column 'dose' is none of axis_dose_pGy"):
        quentra.plot.depth_dose(ax, result, column="dose")


def test_exit_image_covers_the_exit_face(tables, ax):
    image = tables.run(2000, kv=80, seed=5, exit_image=True).exit_image
    drawn = quentra.plot.exit_image(ax, image, "primary")
    assert np.array_equal(drawn.get_array(), image.primary)
    left, right, bottom, top = drawn.get_extent()
    assert (left, right) == (image.x_cm[0] - 0.25, image.x_cm[-1] + 0.25)
    assert (bottom, top) == (image.y_cm[0] - 0.25, image.y_cm[-1] + 0.25)
    with pytest.raises(quentra.InputError, match="exit_image=True"):
        quentra.plot.exit_image(ax, None)
    with pytest.raises(quentra.InputError, match="plane 'dose' is none of"):
        quentra.plot.exit_image(ax, image, "dose")
