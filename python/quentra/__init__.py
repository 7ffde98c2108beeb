"""Quentra's X-ray tube spectrum and photon transport in soft tissue, from Python.

    import quentra
    tables = quentra.Tables()                # the installed data files
    energy, relative, cumulative = tables.spectrum(80, al=2)
    print(tables.quality(80, al=2).hvl1_mm_al)
    result = tables.run(100_000, kv=80, seed=42, threads=4)
    print(result.exit_scatter_to_primary, result.histogram.sum())

Every call follows the rules of the matching ``quentra-sim`` command and
gives the same figures bit for bit. A flag keyword takes True or False
(numpy's too) and nothing else; a number takes an int, a float, a numpy
scalar or a Decimal, never a bool; a whole number (seed, threads,
first_photon) an int or a numpy integer. A value of the wrong kind raises
TypeError. Bad arguments raise InputError, naming the keyword; a missing or
broken data file raises DataFileError, naming the file and the position
(a kind of InputError; both are ValueError). A tube voltage of 150 kV or more is computed as
149.5 kV; each result's ``settings`` gives the numbers used.
"""
from __future__ import annotations

import dataclasses
import decimal
import math
import numbers
import os
import warnings
from dataclasses import dataclass
from typing import Callable, NamedTuple, Optional

try:
    import numpy as np
except ImportError as error:
    # Say what is missing and how to get it, before _core fails less clearly.
    import sys
    raise ImportError(f"quentra needs numpy, which {sys.executable} cannot import ({error}): install it with "
                      "'apt install python3-numpy' on Debian (in a virtual environment made with "
                      "--system-site-packages) or with 'pip install numpy'", name="numpy") from error

from . import _core

__all__ = ["Tables", "Spectrum", "BeamQuality", "RunResult", "ExitImage", "DoseGrid", "Estimate", "TubeSettings", "Geometry",
           "InputError", "DataFileError", "TRACK_DTYPE", "EXIT_SPECTRUM_DTYPE", "DEPTH_DOSE_DTYPE",
           "EXIT_SPECTRUM_ERROR_DTYPE", "BIN_ENERGIES_KEV",
           "__version__"]

__version__ = _core.version

# Both are ValueError: ``except ValueError`` catches every refusal, ``except
# InputError`` every fault of input, and DataFileError, a kind of InputError,
# tells a bad data file from a bad argument.
InputError = _core.InputError
DataFileError = _core.DataFileError

# Energy of histogram and exit-spectrum bin k, in keV: bin k holds photons
# nearest to 0.5 k keV.
BIN_ENERGIES_KEV = 0.5 * np.arange(301)
BIN_ENERGIES_KEV.setflags(write=False)

# One row per track point, as quentra-sim run --tracks writes them.
TRACK_DTYPE = np.dtype([("photon", np.int64), ("kind", "U5"), ("x", np.float64), ("y", np.float64),
                        ("z", np.float64), ("colour", np.int32)])
_TRACK_KINDS = np.array(["focus", "step", "exit"])

# One row per energy bin: the photons that left through the exit face, by
# what happened to them on the way, as the columns of run --exit-spectrum.
EXIT_SPECTRUM_DTYPE = np.dtype([("primary", np.int64), ("single_incoherent", np.int64),
                                ("single_coherent", np.int64), ("multiple", np.int64)])

# The standard error of each bin of the exit spectrum, by the same names.
EXIT_SPECTRUM_ERROR_DTYPE = np.dtype([(name, np.float64) for name in EXIT_SPECTRUM_DTYPE.names])


class Estimate(NamedTuple):
    """A figure of a run and its standard error, both in the figure's unit.

    Attributes:
        value: an int for a count (photons), else a float (keV per incident
            photon, or a ratio without unit); inf for a ratio with nothing
            below the line, nan for 0/0 (the tool prints "inf", "undefined").
        standard_error: from the run's per-photon sums, with the sample
            variance: for a count, the number of photons times the error of
            its mean per photon; for a ratio, by the delta method. nan where
            the sums give none (fewer than two photons, a ratio with no
            value).
    """
    value: float
    standard_error: float


_MAX_SEED = 18446744073709551615


class Geometry(NamedTuple):
    """The geometry a run's photons followed, in cm.

    The desktop program's is a 20 x 20 cm field 80 cm from the focus on a
    30 x 30 x 20 cm phantom.

    Attributes:
        field_width_cm: the field at the phantom's entrance face along x,
            cm.
        field_height_cm: the field at the phantom's entrance face along y,
            cm.
        focus_surface_distance_cm: the focus's distance above that face, on
            the beam's axis, cm.
        phantom_width_cm: the phantom's lateral size along x, cm.
        phantom_height_cm: the phantom's lateral size along y, cm.
        thickness_cm: the phantom's thickness along the beam, cm.
    """
    field_width_cm: float
    field_height_cm: float
    focus_surface_distance_cm: float
    phantom_width_cm: float
    phantom_height_cm: float
    thickness_cm: float


def _pandas():
    """pandas, imported only when a table is asked for as a DataFrame."""
    try:
        import pandas
    except ImportError as error:
        raise ImportError("to_pandas() needs pandas, which is not installed "
                          "(the Debian package python3-pandas, or pip install pandas)") from error
    return pandas


class Table:
    """Named columns of one shape: a row per energy bin, depth, pixel, voxel or tube setting.

    ``table["energy_keV"]`` and ``table.energy_keV`` both give a column, a
    read-only numpy array; each column's name carries its unit (``_keV``,
    ``_cm``, ``_pGy``, ``_mm_al``), and a figure's standard error is the
    column of the same name with ``_standard_error`` before the unit
    (``axis_dose_pGy``, ``axis_dose_standard_error_pGy``), a count's the
    count's name ending in ``_standard_error`` (``primary_standard_error``).
    ``len(table)`` is the number of rows.

    Attributes:
        names: the columns' names, in order, a tuple of str.
        shape: the shape of every column: (rows,) for a result's table, the
            broadcast shape of the settings for a quality table.
    """

    def __init__(self, columns: dict):
        arrays = {}
        for name, values in columns.items():
            column = np.array(values)
            column.setflags(write=False)
            arrays[name] = column
        shapes = {column.shape for column in arrays.values()}
        if len(shapes) > 1:
            raise ValueError(f"a table's columns have one shape, not {sorted(shapes)}")
        object.__setattr__(self, "_columns", arrays)
        object.__setattr__(self, "names", tuple(arrays))
        object.__setattr__(self, "shape", shapes.pop() if shapes else (0,))

    def __getitem__(self, name: str) -> np.ndarray:
        try:
            return self._columns[name]
        except (KeyError, TypeError):
            raise KeyError(f"no column {name!r}; the columns are {', '.join(self.names)}") from None

    def __getattr__(self, name: str) -> np.ndarray:
        columns = self.__dict__.get("_columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(f"'Table' has no attribute or column {name!r}")

    def __setattr__(self, name, value):
        raise AttributeError("a Table cannot be changed")

    def __dir__(self):
        return [*super().__dir__(), *self.names]

    def __contains__(self, name) -> bool:
        return name in self._columns

    def __len__(self) -> int:
        return math.prod(self.shape)

    def __repr__(self) -> str:
        shape = " x ".join(map(str, self.shape)) or "1"
        return f"<quentra.Table {shape} rows: {', '.join(self.names)}>"

    def to_numpy(self) -> np.ndarray:
        """The table as a numpy structured array of the table's shape, a field per column."""
        rows = np.empty(self.shape, dtype=[(name, self._columns[name].dtype) for name in self.names])
        for name in self.names:
            rows[name] = self._columns[name]
        return rows

    def to_pandas(self):
        """The table as a pandas DataFrame, a column per column and a row per row.

        A quality table over a grid of settings gives its rows in numpy's
        order (the last axis fastest), each with its settings. pandas is
        imported here, never by ``import quentra``.

        Raises:
            ImportError: pandas is not installed (python3-pandas).
        """
        pandas = _pandas()
        return pandas.DataFrame({name: self._columns[name].reshape(-1) for name in self.names})


__all__ += ["Table"]


@dataclass(frozen=True)
class TubeSettings:
    """The tube settings a result was computed for, as numbers.

    Attributes:
        kv: tube voltage in kV. A voltage of 150 kV or more is computed as
            149.5 kV, the highest the model takes (the main window caps its
            entry the same way), and this says so.
        inherent: inherent filtration, mm aluminium.
        al: added aluminium filter, mm.
        cu: added copper filter, mm.

    A text argument gives the number the tool reads from it ("80 kV" gives 80).
    """
    kv: float
    inherent: float
    al: float
    cu: float

    def _text(self):
        return f"{self.kv:g} kV, {self.inherent:g} + {self.al:g} mm Al, {self.cu:g} mm Cu"


@dataclass(frozen=True, repr=False)
class Spectrum:
    """A tube spectrum in 0.5 keV bins from 1 keV up to the tube voltage.

    Unpacks as ``energy_keV, relative, cumulative = spectrum``.

    Attributes:
        energy_keV: bin energies in keV (1.0, 1.5, ...), numpy array.
        relative: relative photon number per bin, adding up to 1.
        cumulative: cumulative distribution over the bins, ending at 1.
        settings: the TubeSettings used (kv after the cap at 149.5 kV).
    """
    energy_keV: np.ndarray
    relative: np.ndarray
    cumulative: np.ndarray
    settings: TubeSettings

    def __iter__(self):
        return iter((self.energy_keV, self.relative, self.cumulative))

    def table(self) -> Table:
        """The spectrum as a Table: energy_keV, relative and cumulative, a row per bin."""
        return Table({"energy_keV": self.energy_keV, "relative": self.relative, "cumulative": self.cumulative})

    def to_pandas(self):
        """The spectrum's table() as a pandas DataFrame (needs python3-pandas)."""
        return self.table().to_pandas()

    def __repr__(self):
        top = f"{self.energy_keV[-1]:g}" if len(self.energy_keV) else "-"
        return f"<quentra.Spectrum {self.settings._text()}: {len(self.energy_keV)} bins, 1 to {top} keV>"


@dataclass(frozen=True, repr=False)
class BeamQuality:
    """Narrow-beam quality of a spectrum, as ``quentra-sim spectrum --quality``.

    Attributes:
        mean_energy_number_keV: mean photon energy, weighted by photon number, keV.
        mean_energy_kerma_keV: mean photon energy, weighted by air kerma, keV.
        hvl1_mm_al: first half-value layer, mm aluminium: the aluminium
            that halves the beam's air kerma.
        hvl2_mm_al: second half-value layer, mm aluminium: the aluminium
            that halves it again, from a half to a quarter.
        homogeneity_al: homogeneity coefficient, hvl1_mm_al / hvl2_mm_al.
        hvl1_mm_cu: first half-value layer, mm copper: the copper that
            halves the beam's air kerma.
        hvl2_mm_cu: second half-value layer, mm copper: the copper that
            halves it again, from a half to a quarter.
        homogeneity_cu: homogeneity coefficient, hvl1_mm_cu / hvl2_mm_cu.
        settings: the TubeSettings used (kv after the cap at 149.5 kV).
    """
    mean_energy_number_keV: float
    mean_energy_kerma_keV: float
    hvl1_mm_al: float
    hvl2_mm_al: float
    homogeneity_al: float
    hvl1_mm_cu: float
    hvl2_mm_cu: float
    homogeneity_cu: float
    settings: TubeSettings

    def table(self) -> Table:
        """The figures as a one-row Table: the settings (kv, inherent, al, cu) and then each figure."""
        return Table({name: [value] for name, value in self._row().items()})

    def _row(self) -> dict:
        # The settings used and the figures, by QUALITY_COLUMNS.
        settings = dataclasses.asdict(self.settings)
        return {name: settings[name] if name in settings else getattr(self, name) for name in QUALITY_COLUMNS}

    def to_pandas(self):
        """The figures' table() as a one-row pandas DataFrame (needs python3-pandas)."""
        return self.table().to_pandas()

    def __repr__(self):
        return (f"<quentra.BeamQuality {self.settings._text()}: HVL1 {self.hvl1_mm_al:.4g} mm Al, "
                f"{self.hvl1_mm_cu:.4g} mm Cu, mean energy {self.mean_energy_number_keV:.4g} keV>")


# The columns of a quality table: the tube settings used, then the figures.
QUALITY_COLUMNS = ("kv", "inherent", "al", "cu", *(field.name for field in dataclasses.fields(BeamQuality)
                                                  if field.name != "settings"))
__all__ += ["QUALITY_COLUMNS"]

DEPTH_DOSE_DTYPE = np.dtype([(name, np.float64) for name in (
    "depth_cm", "energy_keV", "energy_standard_error_keV", "first_interaction_keV",
    "first_interaction_standard_error_keV", "axis_dose_pGy", "axis_dose_standard_error_pGy")])


@dataclass(frozen=True, repr=False)
class ExitImage:
    """What left through the exit face, pixel by pixel, over the whole run.

    Every array but x_cm and y_cm is float64 of shape (len(y_cm),
    len(x_cm)), indexed [y, x].

    Attributes:
        x_cm: the pixels' centres along x in cm, 0.5 cm pixels over the
            back face, centred on the beam's axis.
        y_cm: the pixels' centres along y in cm, as x_cm.
        primary: photons that left through the pixel unscattered.
        primary_standard_error: its error, binomial out of the incident
            photons.
        scattered: photons that left through the pixel after any
            scattering.
        scattered_standard_error: its error, binomial out of the incident
            photons.
        primary_energy_keV: the energy the primary photons carried, keV.
        primary_energy_standard_error_keV: its error, keV, from each
            photon's energy squared.
        scattered_energy_keV: the energy the scattered photons carried, keV.
        scattered_energy_standard_error_keV: its error, keV, from each
            photon's energy squared.
    """
    x_cm: np.ndarray
    y_cm: np.ndarray
    primary: np.ndarray
    primary_standard_error: np.ndarray
    scattered: np.ndarray
    scattered_standard_error: np.ndarray
    primary_energy_keV: np.ndarray
    primary_energy_standard_error_keV: np.ndarray
    scattered_energy_keV: np.ndarray
    scattered_energy_standard_error_keV: np.ndarray

    def table(self) -> Table:
        """The picture in long form: a row per pixel, y outer and x inner.

        The columns are x_cm and y_cm (the pixel's centre) and then every
        plane by its attribute's name: primary, primary_standard_error,
        scattered, ..., scattered_energy_standard_error_keV.
        """
        x, y = np.meshgrid(self.x_cm, self.y_cm)
        return Table({"x_cm": x.reshape(-1), "y_cm": y.reshape(-1),
                      **{field.name: getattr(self, field.name).reshape(-1)
                         for field in dataclasses.fields(self)[2:]}})

    def to_pandas(self):
        """The picture's long-form table() as a pandas DataFrame (needs python3-pandas)."""
        return self.table().to_pandas()

    def __repr__(self) -> str:
        return f"ExitImage({len(self.x_cm)} x {len(self.y_cm)} pixels, {int(self.primary.sum())} primary)"


def _exit_image(planes: np.ndarray) -> ExitImage:
    return ExitImage(planes[0, 0, :].copy(), planes[1, :, 0].copy(), *(planes[k].copy() for k in range(2, 10)))


@dataclass(frozen=True, repr=False)
class DoseGrid:
    """What the photons imparted in the whole phantom, voxel by voxel, per incident photon.

    Every array but x_cm, y_cm and z_cm is float64 of shape (len(z_cm),
    len(y_cm), len(x_cm)), indexed [z, y, x].

    Attributes:
        x_cm: the voxels' centres along x in cm, 1 cm voxels from the
            phantom's side face, centred on the beam's axis; the last voxel
            along an axis may be cut short by the face, and its centre is
            that of what is left.
        y_cm: the voxels' centres along y in cm, as x_cm.
        z_cm: the voxels' centres along z in cm, 1 cm voxels from the
            entrance face, the last one cut short as along x.
        energy_keV: the energy imparted in the voxel, keV per incident
            photon, where the photons interacted (no electron is followed,
            no fluorescence); the voxels add up to
            energy_imparted_per_photon_keV.
        energy_standard_error_keV: its standard error, keV per incident
            photon.
        dose_pGy: the absorbed dose per incident photon, pGy: energy_keV
            over the mass of the voxel's own volume (tissue of 1.00 g/cm^3).
        dose_standard_error_pGy: its standard error, pGy per incident
            photon.
    """
    x_cm: np.ndarray
    y_cm: np.ndarray
    z_cm: np.ndarray
    energy_keV: np.ndarray
    energy_standard_error_keV: np.ndarray
    dose_pGy: np.ndarray
    dose_standard_error_pGy: np.ndarray

    def table(self) -> Table:
        """The grid in long form: a row per voxel, z outer, then y, then x.

        The columns are x_cm, y_cm and z_cm (the voxel's centre) and then
        energy_keV, energy_standard_error_keV, dose_pGy and dose_standard_error_pGy.
        """
        z, y, x = np.meshgrid(self.z_cm, self.y_cm, self.x_cm, indexing="ij")
        return Table({"x_cm": x.reshape(-1), "y_cm": y.reshape(-1), "z_cm": z.reshape(-1),
                      **{field.name: getattr(self, field.name).reshape(-1)
                         for field in dataclasses.fields(self)[3:]}})

    def to_pandas(self):
        """The grid's long-form table() as a pandas DataFrame (needs python3-pandas)."""
        return self.table().to_pandas()

    def __repr__(self) -> str:
        return f"DoseGrid({len(self.x_cm)} x {len(self.y_cm)} x {len(self.z_cm)} voxels)"


def _dose_grid(raw: dict) -> DoseGrid:
    voxels = raw["voxels"]
    return DoseGrid(raw["x_cm"], raw["y_cm"], raw["z_cm"], *(voxels[k].copy() for k in range(4)))


@dataclass(frozen=True, repr=False)
class RunResult:
    """What ``quentra-sim run`` reports, with its histogram, exit spectrum and tracks.

    The phantom is the block -15 <= x, y <= 15 cm, 0 <= z <= 20 cm; photons
    come from the focus at (0, 0, -80) cm, enter at the entrance face z = 0
    and cross to the exit face z = 20.

    Attributes:
        incident: photons sent into the phantom.
        transmitted: primary photons (never scattered) that left the
            phantom, through any face. In the desktop program's geometry
            they all leave through the exit face, and this is the exit
            face's primary count ``exit_primary``; a beam that diverges
            past the phantom's sides (a field near the phantom's width)
            also sends some out through the sides, which exit_primary
            leaves out.
        photoelectric: photoelectric absorptions, and scatterings that left
            less than 5 keV (counted as absorbed as well).
        coherent: coherent scatterings.
        incoherent: incoherent scatterings.
        interactions_per_photon: (photoelectric + coherent + incoherent) /
            incident; None when no photon was sent (the tool prints no such
            line then).
        exit_single_incoherent: photons that left through the exit face
            after exactly one scattering, an incoherent one.
        exit_single_coherent: photons that left through the exit face after
            exactly one scattering, a coherent one.
        exit_multiple: photons that left through the exit face after two or
            more scatterings.
        exit_scatter_to_primary: scattered photons at the exit face over
            primary ones; inf with scatter but no primary photon, nan when
            nothing left there.
        left_entrance_face: photons that left back through the entrance face.
        left_sides: photons that left through the four sides.
        energy_imparted_per_photon_keV: energy left in the phantom, keV per
            incident photon.
        histogram: incident photons per energy bin, int64 array of 301; index
            k is the bin at BIN_ENERGIES_KEV[k] = 0.5 k keV.
        exit_spectrum: photons that left through the exit face per energy
            bin (301 rows, index as histogram), a structured array of
            EXIT_SPECTRUM_DTYPE: ``exit_spectrum["primary"]``, ...
            ``["single_incoherent"]``, ``["single_coherent"]``,
            ``["multiple"]``, each int64 (``numpy.lib.recfunctions.
            structured_to_unstructured`` gives the 301 x 4 table).
        figures: every figure ``quentra-sim run`` prints, by name and in its
            order, each an Estimate (value, standard_error): the five
            counters, interactions_per_photon, exit_primary ... exit_multiple,
            exit_scatter_to_primary (by number), exit_energy_scatter_to_primary
            (by energy at the exit face), left_entrance_face, left_sides,
            energy_imparted_per_photon_keV and the energy leaving the exit
            face, the entrance face and the sides per incident photon, keV
            (``energy_leaving_exit_face_per_photon_keV``, ...). The same
            numbers as the tool's --json "figures".
        histogram_standard_error: the standard error of each histogram bin,
            float64 array of 301: binomial out of the incident photons,
            sqrt(n (N - n) / (N - 1)); nan for fewer than two photons.
        exit_spectrum_standard_error: the same for each exit-spectrum bin, a
            structured array of EXIT_SPECTRUM_ERROR_DTYPE with the names of
            exit_spectrum.
        tracks: when the run was asked for tracks, every track point as a
            TRACK_DTYPE row (else None): photon number (first_photon + 1 on:
            the photon's index + 1, so that split runs number their photons
            as the whole run does), kind, x, y,
            z in scene cm and the drawing colour. ``focus`` is (0, 0, -80),
            each ``step`` an interaction point inside the phantom, and
            ``exit`` the end of a leaving photon's last line as drawn: the
            line runs on in the photon's direction, in the x-z plane, to the
            drawing box x = +-25, z = -20 or z = 30 cm (y held within
            +-25 cm), not to the face the photon crossed, exactly as
            ``run --tracks`` writes them. A photon leaving straight down or
            sideways at right angles to the beam has no exit row.
        generator: "fine" (the fine generator, photon by photon) or
            "program" (the program's own generator, for a run with a clock).
        seed: the fine generator's seed: the one asked for, else the one
            taken from the system's entropy, so that ``seed=result.seed``
            repeats the run exactly; None for a run with a clock.
        clock: the program's generator's warm-up clock, "hh:mm:ss", or None
            for the fine generator.
        first_photon: the index of the first photon run; the run took
            photons first_photon ... first_photon + incident - 1.
        until_met: for a run with until, whether the figure reached its
            relative standard error before the photons ran out; else None.
        settings: the TubeSettings used (kv after the cap at 149.5 kV).
        geometry: the Geometry the photons followed.
        depth_dose: for a run with dose=True, a DEPTH_DOSE_DTYPE row per
            0.5 cm slab from the entrance face (else None): depth_cm (the
            slab's centre), energy_keV imparted in the slab per incident
            photon, first_interaction_keV of it by photons' first
            interactions, and axis_dose_pGy, the absorbed dose per incident
            photon in the central-axis column (the 2 x 2 cm of 1 cm voxels
            around the beam's axis, tissue of 1.00 g/cm^3), each with its
            standard error, named with the unit (energy_standard_error_keV,
            first_interaction_standard_error_keV,
            axis_dose_standard_error_pGy). Energy counts where the
            photon interacts: no electron is followed, no fluorescence.
        exit_image: for a run with exit_image=True, an ExitImage of the exit
            face in 0.5 cm pixels (else None).
        dose_grid: for a run with dose=True or exit_image=True, a DoseGrid
            of the energy imparted and the absorbed dose per incident photon
            in 1 cm voxels over the whole phantom, [z, y, x] (else None).
    """
    incident: int
    transmitted: int
    photoelectric: int
    coherent: int
    incoherent: int
    interactions_per_photon: Optional[float]
    exit_single_incoherent: int
    exit_single_coherent: int
    exit_multiple: int
    exit_scatter_to_primary: float
    left_entrance_face: int
    left_sides: int
    energy_imparted_per_photon_keV: float
    histogram: np.ndarray
    exit_spectrum: np.ndarray
    figures: dict
    histogram_standard_error: np.ndarray
    exit_spectrum_standard_error: np.ndarray
    tracks: Optional[np.ndarray]
    generator: str
    seed: Optional[int]
    clock: Optional[str]
    first_photon: int
    until_met: Optional[bool]
    settings: TubeSettings
    geometry: Geometry
    depth_dose: Optional[np.ndarray] = None
    exit_image: Optional[ExitImage] = None
    dose_grid: Optional[DoseGrid] = None

    @property
    def exit_primary(self) -> int:
        """Primary photons that left through the exit face (the tool's exit_primary)."""
        return int(self.figures["exit_primary"].value)

    @property
    def counters(self) -> dict:
        """The five counters of the main window, by name."""
        return {name: getattr(self, name) for name in _core.counter_names}

    def spectrum_table(self) -> Table:
        """The histogram and the exit spectrum side by side, a row per 0.5 keV bin.

        The columns are energy_keV (the bin's energy, BIN_ENERGIES_KEV),
        incident (the histogram: photons sent in at that energy), then
        exit_primary, exit_single_incoherent, exit_single_coherent and
        exit_multiple (the exit spectrum's columns: photons that left
        through the exit face at that energy), each count followed by its
        standard error (``incident_standard_error``, ...).
        """
        columns = {"energy_keV": BIN_ENERGIES_KEV, "incident": self.histogram,
                   "incident_standard_error": self.histogram_standard_error}
        for name in EXIT_SPECTRUM_DTYPE.names:
            columns["exit_" + name] = self.exit_spectrum[name]
            columns[f"exit_{name}_standard_error"] = self.exit_spectrum_standard_error[name]
        return Table(columns)

    def figures_table(self) -> Table:
        """The figures, a row each in the tool's order: figure (the name), value and standard_error.

        The value and its error are floats, in the figure's unit (photons,
        keV per incident photon, or a ratio).
        """
        return Table({"figure": list(self.figures), "value": [float(f.value) for f in self.figures.values()],
                      "standard_error": [float(f.standard_error) for f in self.figures.values()]})

    def depth_dose_table(self) -> Table:
        """The depth_dose rows as a Table, its columns by the same names.

        Raises:
            InputError: the run tallied no dose (it was not run with dose=True).
        """
        if self.depth_dose is None:
            raise InputError("this run tallied no depth dose: run it with dose=True")
        return Table({name: self.depth_dose[name] for name in DEPTH_DOSE_DTYPE.names})

    def __repr__(self):
        if self.seed is None:
            seed = f"program's generator, clock {self.clock}"
        elif self.incident == 0:
            seed = f"seed {self.seed}, no photons"
        else:
            seed = f"seed {self.seed}, photons {self.first_photon}..{self.first_photon + self.incident - 1}"
        tracks = "" if self.tracks is None else f", {len(self.tracks)} track points"
        return (f"<quentra.RunResult {self.settings._text()}, {seed}: "
                f"incident {self.incident}, transmitted {self.transmitted}, "
                f"scatter/primary {self.exit_scatter_to_primary:.4g}{tracks}>")


def _bytes(text: str) -> bytes:
    """A str as bytes: a name from the system (os.listdir, sys.argv) gives
    back its bytes; any other lone surrogate is kept as its UTF-8 form."""
    try:
        return text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        return text.encode("utf-8", "surrogatepass")


def _quoted(text, most: int = 32) -> str:
    """A caller's text (str or bytes) in quotes, as the core's messages show text."""
    return _core.quote_for_message(text if isinstance(text, bytes) else _bytes(text), most)


def _shown(value) -> str:
    """What the caller gave, for a message: numbers as they are, text quoted
    and anything else by its repr, safe for a terminal."""
    if isinstance(value, bool):
        return repr(value)
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return repr(float(value))
    if isinstance(value, (str, bytes)):
        return _quoted(value)
    return _core.show_for_message(_bytes(repr(value)))


def _type_name(value) -> str:
    return _core.show_for_message(_bytes(type(value).__name__))


def _text(name: str, value: str) -> str:
    """A str argument that is text the core can read, else InputError naming the keyword."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise InputError(f"{name} is not valid text (a lone surrogate, such as a byte that is not UTF-8): "
                         f"{_quoted(value)}") from None
    return value


def _is_number(value) -> bool:
    """The one rule for a number keyword: an int, a float, a numpy integer or
    floating scalar, a Decimal (or any other real number), never a bool,
    which is a flag."""
    return (not isinstance(value, (bool, np.bool_))
            and isinstance(value, (numbers.Real, decimal.Decimal)))


def _as_float(value) -> float:
    """A number keyword's value as a double, the nearest to it (a Decimal's
    signalling NaN as a NaN)."""
    if isinstance(value, decimal.Decimal) and value.is_snan():
        return math.nan
    return float(value)


def _number_text(value) -> str:
    """A number as a text the tool reads as that number: a whole number written
    without a point (an int, a numpy integer, a Decimal such as 80) in all its
    digits, any other as the shortest text that reads back as its double."""
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, decimal.Decimal) and value.is_finite() and value.as_tuple().exponent >= 0:
        return str(int(value))
    return repr(_as_float(value))


def _flag(name: str, value) -> bool:
    """A flag keyword: True or False (numpy's bool too) and nothing else, so
    that dose="no" or tracks=2 is not read as yes."""
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} wants True or False, not {_shown(value)}")
    return bool(value)


def _entry_text(name: str, value) -> str:
    """A number (or text) as the text the tool's entries read."""
    if isinstance(value, str):
        return _text(name, value)
    if not _is_number(value):
        raise TypeError(f"{name} wants a number, not {_type_name(value)}")
    text = _number_text(value)
    if text in ("nan", "inf", "-inf"):
        raise InputError(f"{name} wants a finite number, not {text}")
    return text


def _size_text(name: str, value) -> str:
    """A size in cm as the text the tool's geometry options read."""
    if not _is_number(value):
        raise TypeError(f"{name} wants a size in cm, not {_type_name(value)}")
    return _number_text(value)


def _sizes_text(name: str, value) -> str:
    """A size W, or a pair (W, H), as the text "W" or "WxH"."""
    if isinstance(value, (tuple, list)):
        if len(value) != 2:
            raise TypeError(f"{name} wants a size W or a pair (W, H) in cm, not {len(value)} values")
        return _size_text(name, value[0]) + "x" + _size_text(name, value[1])
    return _size_text(name, value)


def _whole(name: str, value, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not low <= value <= high:
        raise InputError(f"{name} wants a whole number from {low} to {high}, not {_shown(value)}")
    return int(value)


def _tube(kv, inherent, al, cu):
    return _core.TubeTexts(_entry_text("kv", kv), _entry_text("inherent", inherent), _entry_text("al", al),
                           _entry_text("cu", cu))


def _is_single(value) -> bool:
    """Whether a setting is one value (a number or a text) rather than an array of them."""
    return isinstance(value, (str, bytes, numbers.Number))


def _setting_array(name: str, value) -> np.ndarray:
    """A setting over an array: numbers only, as the numbers a single call takes; a single text stays one."""
    if isinstance(value, (str, bytes)):
        return np.array(value, dtype=object)
    # numpy would hand over the values under the mask as well: a row for
    # each of them, which the caller took out.
    if np.ma.isMaskedArray(value) and np.ma.getmaskarray(value).any():
        raise InputError(f"{name} is a masked array with masked values, which quality() does not leave out: "
                         f"give {name}.compressed() for the values left, or {name}.filled(...)")
    try:
        array = np.asarray(value)
    except ValueError:
        raise InputError(f"{name} wants a number or an array of numbers, not a ragged {_type_name(value)}") from None
    what = None
    if array.dtype.kind == "O":
        # Numbers that numpy keeps as objects, such as Decimals, are numbers.
        if not all(_is_number(element) for element in array.flat):
            what = _type_name(value)
    elif array.dtype.kind not in "iuf":
        what = f"{_type_name(value)} of {array.dtype}"
    elif not isinstance(value, np.ndarray) and any(isinstance(element, (bool, np.bool_))
                                                     for element in np.asarray(value, dtype=object).flat):
        # numpy reads True among numbers as 1, but a flag is no number.
        what = f"{_type_name(value)} holding True or False"
    if what is not None:
        raise TypeError(f"{name} wants a number or an array of numbers, not {what}")
    return array


def _positive(name: str, value) -> float:
    if not _is_number(value) or not 0 < _as_float(value) < math.inf:
        raise InputError(f"{name} wants a positive finite number, not {_shown(value)}")
    return _as_float(value)


# The most aluminium filtration_for_hvl adds, mm: past this the beam is no
# teaching quality, and the HVL1 gains little more.
_MOST_ADDED_AL_MM = 100.0


def _settings(d: dict) -> TubeSettings:
    return TubeSettings(**d)


class Tables:
    """The data files of one folder, read once: the installed data when data_dir is None.

    data_dir is a str, bytes or os.PathLike, as os.fsencode takes it: a
    folder whose name is not UTF-8 (a str from os.listdir) is read too.
    The files are read here, while other Python threads go on; Ctrl+C while
    a file is slow to come (a FIFO, a network folder) raises
    KeyboardInterrupt. Every call then works on the tables read here, as a
    quentra-sim command does on the files it reads.

    Raises DataFileError (a ValueError) naming the file and the position when
    a file is missing or broken; a broken Air.dat stops only quality().
    InputError (a ValueError) when data_dir is None and no data are found.
    """

    def __init__(self, data_dir: Optional[os.PathLike | str | bytes] = None):
        # As bytes, so that a folder whose name is not UTF-8 (a str with
        # surrogate escapes from os.listdir) is the folder it names.
        if data_dir is None:
            folder = _core.find_data(os.fsencode(os.path.dirname(os.path.abspath(__file__))))
        else:
            try:
                folder = os.fsencode(data_dir)
            except TypeError:
                raise TypeError(f"data_dir wants a str, bytes or os.PathLike, not {_type_name(data_dir)}") from None
            # The system would read the name only up to the NUL: another folder.
            if b"\0" in folder:
                raise InputError(f"data_dir holds a NUL byte: {_quoted(folder, 4096)}")
        self.data_dir = os.fsdecode(folder)
        self._data = _core.load(folder)

    def __repr__(self):
        return f"quentra.Tables({self.data_dir!r})"

    def spectrum(self, kv=100, inherent=2.5, al=1, cu=0) -> Spectrum:
        """The tube spectrum: kV, then inherent, aluminium and copper filtration in mm.

        Each setting is a number (an int, a float, a numpy scalar or a
        Decimal, never a bool) or a text read as the tool reads it. A
        voltage of 150 kV or more is computed as 149.5 kV (the result's
        settings say so). Raises InputError naming the keyword for a negative
        filtration or settings that give no photons at or above 5 keV.
        """
        energy, relative, cumulative, settings = _core.spectrum(self._data, _tube(kv, inherent, al, cu))
        return Spectrum(energy, relative, cumulative, _settings(settings))

    def quality(self, kv=100, inherent=2.5, al=1, cu=0) -> BeamQuality | Table:
        """Mean energies, half-value layers and homogeneity of the spectrum (needs Air.dat).

        The settings as for spectrum(), with the same cap at 149.5 kV and
        the same refusals; a broken Air.dat raises DataFileError here.

        Any setting may instead be an array (or a list) of numbers: the
        settings are broadcast together as numpy broadcasts them, and the
        result is a Table of that shape with the columns QUALITY_COLUMNS,
        the settings used (kv after the cap) and then BeamQuality's
        figures by the same names, each row equal to the single call with
        that row's settings. So ``tables.quality(np.arange(50, 151, 10))``
        gives HVL1 against voltage, and ``tables.quality(kv[:, None],
        al=al[None, :])`` a grid. A setting that is refused raises
        InputError naming its row. A masked array is taken only with
        nothing masked: masked values raise InputError rather than give
        rows for what lies under the mask (pass ``a.compressed()``).
        """
        if all(_is_single(value) for value in (kv, inherent, al, cu)):
            figures = _core.quality(self._data, _tube(kv, inherent, al, cu))
            return BeamQuality(**{**figures, "settings": _settings(figures["settings"])})
        names = ("kv", "inherent", "al", "cu")
        arrays = [_setting_array(name, value) for name, value in zip(names, (kv, inherent, al, cu))]
        try:
            grid = np.broadcast(*arrays)
        except ValueError:
            shapes = ", ".join(f"{name} {array.shape}" for name, array in zip(names, arrays))
            raise InputError(f"the settings' shapes do not broadcast together: {shapes}") from None
        columns = {name: np.empty(grid.shape) for name in QUALITY_COLUMNS}
        for settings in grid:
            index = np.unravel_index(grid.index - 1, grid.shape)
            row = [value.item() if isinstance(value, np.generic) else value for value in settings]
            try:
                quality = self.quality(*row)
            except DataFileError:
                raise
            except InputError as error:
                where = ", ".join(f"{name}={value!r}" for name, value in zip(names, row))
                raise InputError(f"row {tuple(map(int, index))} ({where}): {error}") from None
            for name, value in quality._row().items():
                columns[name][index] = value
        return Table(columns)

    def filtration_for_hvl(self, kv, hvl1_mm_al, inherent=2.5, cu=0, tolerance_mm: float = 1e-5) -> float:
        """The added aluminium, mm, that gives the beam the first half-value layer hvl1_mm_al at kv.

        This is how a standard radiation quality is set up: at its voltage,
        aluminium is added until HVL1 reaches the quality's. Aluminium only
        hardens the beam, so HVL1 grows with it: the answer is bracketed
        between 0 and at most 100 mm of added aluminium and then found by
        bisection to within tolerance_mm (mm Al) of where the HVL1 computed
        by quality() crosses the target. kv, inherent and cu as for
        quality().

        Raises:
            InputError: hvl1_mm_al or tolerance_mm is not a positive finite
                number, the target is below the HVL1 with no added aluminium,
                or beyond the HVL1 that 100 mm of added aluminium gives; or
                a setting is refused as quality() refuses it.
        """
        if not all(_is_single(value) for value in (kv, inherent, cu)):
            raise InputError("filtration_for_hvl takes one number for each of kv, inherent and cu, "
                             "not an array: call it once for each setting")
        target = _positive("hvl1_mm_al", hvl1_mm_al)
        tolerance = _positive("tolerance_mm", tolerance_mm)

        def hvl1(added):
            return self.quality(kv, inherent, added, cu).hvl1_mm_al

        def beam(added):
            return self.quality(kv, inherent, added, cu).settings._text()

        low, at_low = 0.0, hvl1(0.0)
        if target <= at_low:
            if target == at_low:
                return 0.0
            raise InputError(f"hvl1_mm_al {target:g} mm Al is below the beam's HVL1 with no added aluminium, "
                             f"{at_low:.6g} mm Al (at {beam(0.0)}): aluminium only raises it")
        high = 1.0
        while True:
            at_high = hvl1(high)
            if at_high >= target:
                break
            if high >= _MOST_ADDED_AL_MM:
                raise InputError(f"hvl1_mm_al {target:g} mm Al is beyond the HVL1 of {at_high:.6g} mm Al that "
                                 f"{high:g} mm of added aluminium gives ({beam(high)}), the most tried")
            low, high = high, min(2 * high, _MOST_ADDED_AL_MM)
        while high - low > 2 * tolerance:
            middle = 0.5 * (low + high)
            if middle in (low, high):
                break
            if hvl1(middle) < target:
                low = middle
            else:
                high = middle
        return 0.5 * (low + high)

    def run(self, photons, kv=100, inherent=2.5, al=1, cu=0, clock: Optional[str] = None,
            seed: Optional[int] = None, threads: int = 1, first_photon: int = 0, until: Optional[str] = None,
            field=None, thickness=None, phantom=None, fsd=None, tracks: bool = False, dose: bool = False,
            exit_image: bool = False,
            progress: Optional[Callable[[int, int], object]] = None) -> RunResult:
        """Sends photons through the phantom, as ``quentra-sim run``.

        photons counts as the main window's batch does (2.7 sends two); a
        negative count raises InputError. The tube settings as for
        spectrum(), with the same cap at 149.5 kV and the same refusals.
        The run draws from the fine generator: photon i's numbers are keyed
        by the seed and i alone (Philox4x32-10, 53-bit uniform numbers), so
        the result is the same on any number of threads, and runs of
        photons first_photon ... first_photon + photons - 1 of one seed add
        up to the run of them all. seed=None takes a seed from the system's
        entropy; the result's seed records it. threads shares the photons
        out over that many threads. until="FIGURE=REL" (such as
        "exit_scatter_to_primary=0.01") runs whole rounds of 262144 photons
        until that figure's relative standard error is at most REL, with
        photons the most to run; the stopping point is the same on any
        number of threads, and the result's until_met says whether it was
        reached; a rule on a ratio met on fewer than 100 primary photons at
        the exit face, where the ratio's bias is no longer small, warns
        (RuntimeWarning) as the tool does. tracks, dose and exit_image are flags: True or False
        (numpy's too), anything else raises TypeError. tracks records every
        track point (one thread only). dose=True tallies the energy imparted by depth and
        gives the result's depth_dose; exit_image=True, the picture at the
        exit face (the result's exit_image). Either one tallies both and gives
        the result's dose_grid, the voxels over the whole phantom; a run
        without them runs as before. progress(done, total) is called now and then from this
        thread with the photons done and the run's, and at the end with
        done = total; an exception from it ends the run. The run lets other
        Python threads go on, and Ctrl+C stops it.

        field (W, or a pair (W, H)) is the field at the phantom's entrance
        face, thickness the phantom's along the beam, phantom (W or (W, H))
        its lateral size and fsd the focus-surface distance, all in cm from
        0.01 to 1000, the field no larger than the phantom's entrance face;
        None keeps the desktop program's (20, 20, 30 and 80 cm). The result's
        geometry gives the one the photons followed. Only the fine generator
        takes them: with a clock, or out of those rules, they raise
        InputError naming the keyword.

        clock="hh:mm:ss" instead runs the program's own generator, warmed up
        by that clock, exactly as the desktop program draws (one thread, no
        seed, no first_photon). Its every uniform number is one of 16384
        values, so no free path exceeds 9.70 mean free paths and no primary
        photon crosses the 20 cm of tissue where its attenuation coefficient
        exceeds 0.485 per cm; low-kV transmission falls short of
        Beer-Lambert accordingly.
        """
        if seed is not None:
            seed = _whole("seed", seed, 0, _MAX_SEED)
        threads = _whole("threads", threads, 1, 1024)
        first_photon = _whole("first_photon", first_photon, 0, _MAX_SEED)
        if clock is not None:
            if not isinstance(clock, str):
                raise TypeError(f"clock wants a text hh:mm:ss, not {_type_name(clock)}")
            clock = _text("clock", clock)
        if until is not None:
            if not isinstance(until, str):
                raise TypeError(f"until wants a text FIGURE=REL, not {_type_name(until)}")
            until = _text("until", until)
        tracks, dose, exit_image = (_flag(name, value) for name, value in
                                    (("tracks", tracks), ("dose", dose), ("exit_image", exit_image)))
        if progress is not None and not callable(progress):
            raise TypeError("progress wants a function of (done, total)")
        sizes = {name: None if value is None else convert(name, value)
                 for name, value, convert in (("field", field, _sizes_text), ("thickness", thickness, _size_text),
                                              ("phantom", phantom, _sizes_text), ("fsd", fsd, _size_text))}
        raw = _core.run(self._data, photons=_entry_text("photons", photons), tube=_tube(kv, inherent, al, cu),
                        clock=clock, seed=seed, threads=threads, first_photon=first_photon, until=until, geometry=sizes,
                        tracks=tracks, dose=dose or exit_image, progress=progress)
        track_rows = None
        if tracks:
            columns = raw.pop("tracks")
            track_rows = np.empty(len(columns["photon"]), dtype=TRACK_DTYPE)
            for name in TRACK_DTYPE.names:
                track_rows[name] = _TRACK_KINDS[columns[name]] if name == "kind" else columns[name]
        warning = raw.pop("until_warning")
        if warning is not None:
            warnings.warn(warning, RuntimeWarning, stacklevel=2)
        settings = _settings(raw.pop("settings"))
        geometry = Geometry(**raw.pop("geometry"))
        table = raw.pop("exit_spectrum")
        exit_spectrum = np.empty(len(table), dtype=EXIT_SPECTRUM_DTYPE)
        errors = raw.pop("exit_spectrum_standard_error")
        exit_errors = np.empty(len(errors), dtype=EXIT_SPECTRUM_ERROR_DTYPE)
        for j, name in enumerate(EXIT_SPECTRUM_DTYPE.names):
            exit_spectrum[name] = table[:, j]
            exit_errors[name] = errors[:, j]
        figures = {name: Estimate(value, error) for name, value, error in raw.pop("figures")}
        depth_rows = image = None
        depth_table = raw.pop("depth_dose", None)
        image_planes = raw.pop("exit_image", None)
        grid = raw.pop("dose_grid", None)
        if dose:
            depth_rows = np.empty(len(depth_table), dtype=DEPTH_DOSE_DTYPE)
            for j, name in enumerate(DEPTH_DOSE_DTYPE.names):
                depth_rows[name] = depth_table[:, j]
        if exit_image:
            image = _exit_image(image_planes)
        return RunResult(**raw, exit_spectrum=exit_spectrum, exit_spectrum_standard_error=exit_errors,
                         figures=figures, tracks=track_rows, settings=settings, geometry=geometry,
                         depth_dose=depth_rows, exit_image=image,
                         dose_grid=None if grid is None else _dose_grid(grid))


def __getattr__(name: str):
    # quentra.plot brings in matplotlib, so it is imported only when used.
    if name == "plot":
        import importlib
        return importlib.import_module(".plot", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
