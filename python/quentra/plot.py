"""Drawing the package's results with matplotlib: spectra, figures with their errors, depth dose.

Each function draws on a matplotlib Axes the caller made and returns the
artists it drew, so that the caller keeps the figure's layout, colours and
legend in hand::

    import matplotlib.pyplot as plt
    import quentra
    import quentra.plot

    tables = quentra.Tables()
    fig, ax = plt.subplots()
    quentra.plot.spectrum(ax, tables.spectrum(80, al=2), tables.quality(80, al=2))
    ax.legend()

matplotlib is imported with this module, never by ``import quentra``;
after ``import quentra``, the name ``quentra.plot`` imports it too. No
backend is chosen here: pyplot's, or the one the caller sets.
"""
from __future__ import annotations

try:
    import matplotlib  # noqa: F401
except ImportError as error:
    raise ImportError("quentra.plot needs matplotlib, which is not installed "
                      "(the Debian package python3-matplotlib, or pip install matplotlib)") from error

import numbers

import numpy as np

from . import BeamQuality, ExitImage, InputError, RunResult, Spectrum

__all__ = ["spectrum", "errorbar", "depth_dose", "exit_image"]

# Each depth-dose column by its error's column and the axis label it gets.
_DEPTH_DOSE_COLUMNS = {
    "axis_dose_pGy": ("axis_dose_standard_error_pGy", "absorbed dose on the axis (pGy per incident photon)"),
    "energy_keV": ("energy_standard_error_keV", "energy imparted in the 0.5 cm slab (keV per incident photon)"),
    "first_interaction_keV": ("first_interaction_standard_error_keV",
                              "energy imparted by first interactions (keV per incident photon)"),
}

_EXIT_IMAGE_PLANES = ("primary", "scattered", "primary_energy_keV", "scattered_energy_keV",
                      "primary_standard_error", "scattered_standard_error", "primary_energy_standard_error_keV",
                      "scattered_energy_standard_error_keV")


def _label_axes(ax, xlabel: str, ylabel: str) -> None:
    """Names the axes, unless the caller already has."""
    if not ax.get_xlabel():
        ax.set_xlabel(xlabel)
    if not ax.get_ylabel():
        ax.set_ylabel(ylabel)


def spectrum(ax, spectrum: Spectrum, quality: BeamQuality | None = None, label: str | None = None,
             percent: bool = True, **kwargs):
    """Draws a tube spectrum as a line over its 0.5 keV bins.

    Args:
        ax: the matplotlib Axes to draw on.
        spectrum: a Spectrum, from Tables.spectrum().
        quality: the BeamQuality of the same settings, from
            Tables.quality(): its first half-value layers and mean energy go
            into the line's label, for the legend. None for none.
        label: the line's label; None labels it by the spectrum's settings.
        percent: True draws each bin's share of the beam in percent, False
            the relative numbers as they are (adding up to 1).
        **kwargs: passed on to ``Axes.plot`` (color, linestyle, ...).

    Returns:
        list: the Line2D list that ``Axes.plot`` returns.

    Raises:
        InputError: quality is for other settings than the spectrum.
    """
    if not isinstance(spectrum, Spectrum):
        raise TypeError(f"spectrum wants a quentra.Spectrum, not {type(spectrum).__name__}")
    if quality is not None and not isinstance(quality, BeamQuality):
        raise TypeError(f"quality wants a quentra.BeamQuality or None, not {type(quality).__name__}")
    if quality is not None and quality.settings != spectrum.settings:
        raise InputError(f"quality is for {quality.settings._text()}, the spectrum for {spectrum.settings._text()}")
    if label is None:
        label = spectrum.settings._text()
    if quality is not None:
        label += (f"\nHVL1 {quality.hvl1_mm_al:.2f} mm Al ({quality.hvl1_mm_cu:.3f} mm Cu), "
                  f"mean {quality.mean_energy_number_keV:.1f} keV")
    scale = 100 / spectrum.relative.sum() if percent else 1.0
    lines = ax.plot(spectrum.energy_keV, scale * spectrum.relative, label=label, **kwargs)
    _label_axes(ax, "photon energy (keV)",
                "photons per 0.5 keV bin (% of the beam)" if percent else "relative photons per 0.5 keV bin")
    return lines


def errorbar(ax, x, estimates, **kwargs):
    """Draws figures with error bars of one standard error.

    Args:
        ax: the matplotlib Axes to draw on.
        x: where each figure goes along the x axis, such as the tube
            voltages of the runs.
        estimates: a sequence of Estimate (such as
            ``result.figures["exit_scatter_to_primary"]`` of each run), or of
            (value, standard_error) pairs, one for each x. A nan error draws
            the point without a bar.
        **kwargs: passed on to ``Axes.errorbar``; fmt="o-" and capsize=3
            unless given.

    Returns:
        ErrorbarContainer: what ``Axes.errorbar`` returns; its lines and the
        bars' line collections.

    Raises:
        InputError: x and estimates are of different lengths, or an
            estimate is not a (value, standard_error) pair.
    """
    x = np.asarray(x, dtype=float)
    pairs = list(estimates)
    if len(pairs) != len(x):
        raise InputError(f"estimates holds {len(pairs)} figures for {len(x)} x values")
    values, errors = np.empty(len(pairs)), np.empty(len(pairs))
    for k, pair in enumerate(pairs):
        try:
            value, error = pair
        except (TypeError, ValueError):
            raise InputError(f"estimates[{k}] is not an Estimate or a (value, standard_error) pair") from None
        if not all(isinstance(v, numbers.Real) for v in (value, error)):
            raise InputError(f"estimates[{k}] is not a pair of numbers")
        values[k], errors[k] = value, error
    kwargs.setdefault("fmt", "o-")
    kwargs.setdefault("capsize", 3)
    return ax.errorbar(x, values, yerr=errors, **kwargs)


def depth_dose(ax, result: RunResult, column: str = "axis_dose_pGy", **kwargs):
    """Draws a run's depth dose against depth, with error bars of one standard error.

    Args:
        ax: the matplotlib Axes to draw on.
        result: a RunResult of a run with dose=True.
        column: which depth_dose column: "axis_dose_pGy" (the absorbed
            dose on the beam's axis), "energy_keV" (the energy imparted in
            each slab) or "first_interaction_keV" (its part from the
            photons' first interactions).
        **kwargs: passed on to errorbar() and ``Axes.errorbar``.

    Returns:
        ErrorbarContainer: what ``Axes.errorbar`` returns.

    Raises:
        InputError: the run tallied no dose, or column is none of those.
    """
    if column not in _DEPTH_DOSE_COLUMNS:
        raise InputError(f"column {column!r} is none of {', '.join(_DEPTH_DOSE_COLUMNS)}")
    table = result.depth_dose_table()
    error_column, ylabel = _DEPTH_DOSE_COLUMNS[column]
    drawn = errorbar(ax, table["depth_cm"], zip(table[column].tolist(), table[error_column].tolist()), **kwargs)
    _label_axes(ax, "depth below the entrance face (cm)", ylabel)
    return drawn


def exit_image(ax, image: ExitImage, plane: str = "scattered", **kwargs):
    """Draws one plane of the picture at the exit face, pixel by pixel, in cm.

    Args:
        ax: the matplotlib Axes to draw on.
        image: an ExitImage, a run's exit_image (run with exit_image=True).
        plane: the ExitImage attribute to draw: "scattered", "primary",
            their energies ("scattered_energy_keV", ...) or errors.
        **kwargs: passed on to ``Axes.imshow`` (cmap, vmin, vmax, ...).

    Returns:
        AxesImage: what ``Axes.imshow`` returns (``fig.colorbar`` takes it).

    Raises:
        InputError: image is None (the run made no picture), or plane is
            not one of its planes.
    """
    if image is None:
        raise InputError("the run made no exit image: run it with exit_image=True")
    if plane not in _EXIT_IMAGE_PLANES:
        raise InputError(f"plane {plane!r} is none of {', '.join(_EXIT_IMAGE_PLANES)}")
    x, y = image.x_cm, image.y_cm
    half_x = 0.5 * (x[1] - x[0]) if len(x) > 1 else 0.25
    half_y = 0.5 * (y[1] - y[0]) if len(y) > 1 else 0.25
    kwargs.setdefault("origin", "lower")
    kwargs.setdefault("extent", (x[0] - half_x, x[-1] + half_x, y[0] - half_y, y[-1] + half_y))
    drawn = ax.imshow(getattr(image, plane), **kwargs)
    _label_axes(ax, "x at the exit face (cm)", "y at the exit face (cm)")
    return drawn
