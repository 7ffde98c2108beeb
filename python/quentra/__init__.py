"""Quentra's X-ray tube spectrum and photon transport in soft tissue, from Python.

    import quentra
    tables = quentra.Tables()                # the installed data files
    energy, relative, cumulative = tables.spectrum(80, al=2)
    print(tables.quality(80, al=2).hvl1_mm_al)
    result = tables.run(100_000, kv=80, seed=42, threads=4)
    print(result.exit_scatter_to_primary, result.histogram.sum())

Every call follows the rules of the matching ``quentra-sim`` command and
gives the same figures bit for bit: bad settings raise ValueError with the
tool's message.
"""
from __future__ import annotations

import math
import numbers
import os
from dataclasses import dataclass
from typing import Callable, Optional

import numpy as np

from . import _core

__all__ = ["Tables", "Spectrum", "BeamQuality", "RunResult", "TRACK_DTYPE", "BIN_ENERGIES_KEV", "__version__"]

__version__ = _core.version

# Energy of histogram and exit-spectrum bin k, in keV: bin k holds photons
# nearest to 0.5 k keV.
BIN_ENERGIES_KEV = 0.5 * np.arange(301)
BIN_ENERGIES_KEV.setflags(write=False)

# One row per track point, as quentra-sim run --tracks writes them.
TRACK_DTYPE = np.dtype([("photon", np.int64), ("kind", "U5"), ("x", np.float64), ("y", np.float64),
                        ("z", np.float64), ("colour", np.int32)])
_TRACK_KINDS = np.array(["focus", "step", "exit"])

_LAST_STREAM = 4294967295
_MAX_SEED = 18446744073709551615


@dataclass(frozen=True)
class Spectrum:
    """A tube spectrum in 0.5 keV bins from 1 keV up to the tube voltage."""
    energy_keV: np.ndarray  # bin energies
    relative: np.ndarray    # relative photon number per bin
    cumulative: np.ndarray  # cumulative distribution, ending at 1

    def __iter__(self):
        return iter((self.energy_keV, self.relative, self.cumulative))


@dataclass(frozen=True)
class BeamQuality:
    """Narrow-beam quality of a spectrum, as ``quentra-sim spectrum --quality``."""
    mean_energy_number_keV: float
    mean_energy_kerma_keV: float
    hvl1_mm_al: float
    hvl2_mm_al: float
    homogeneity_al: float
    hvl1_mm_cu: float
    hvl2_mm_cu: float
    homogeneity_cu: float


@dataclass(frozen=True)
class RunResult:
    """What ``quentra-sim run`` reports, with its histogram, exit spectrum and tracks."""
    incident: int
    transmitted: int
    photoelectric: int
    coherent: int
    incoherent: int
    # None when no photon was sent (the tool prints no such line then).
    interactions_per_photon: Optional[float]
    exit_primary: int
    exit_single_incoherent: int
    exit_single_coherent: int
    exit_multiple: int
    # inf with scatter but no primary photon, nan when nothing left the exit face.
    exit_scatter_to_primary: float
    left_entrance_face: int
    left_sides: int
    energy_imparted_per_photon_keV: float
    # Incident photons per energy bin (index k: BIN_ENERGIES_KEV[k]).
    histogram: np.ndarray
    # Exit-face photons per bin, columns primary, single incoherent, single
    # coherent, multiple.
    exit_spectrum: np.ndarray
    # TRACK_DTYPE rows, when the run was asked for tracks.
    tracks: Optional[np.ndarray]
    seed: Optional[int]
    first_stream: int
    streams: int

    @property
    def counters(self) -> dict:
        return {name: getattr(self, name) for name in ("incident", "transmitted", "photoelectric", "coherent",
                                                       "incoherent")}


def _entry_text(name: str, value) -> str:
    """A number (or text) as the text the tool's entries read."""
    if isinstance(value, bool) or not isinstance(value, (numbers.Real, str)):
        raise TypeError(f"{name} wants a number, not {type(value).__name__}")
    if isinstance(value, str):
        return value
    if isinstance(value, numbers.Integral):
        return str(int(value))
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} wants a finite number, not {value!r}")
    return repr(value)  # the shortest text that reads back as the same double


def _whole(name: str, value, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not low <= value <= high:
        raise ValueError(f"{name} wants a whole number from {low} to {high}, not {value!r}")
    return int(value)


def _tube(kv, inherent, al, cu):
    return _core.TubeTexts(_entry_text("kv", kv), _entry_text("inherent", inherent), _entry_text("al", al),
                           _entry_text("cu", cu))


class Tables:
    """The data files of one folder: the installed data when data_dir is None.

    A missing or broken file raises ValueError naming the file and the
    position. Each call reads the folder again, as each quentra-sim command
    does.
    """

    def __init__(self, data_dir: Optional[os.PathLike | str] = None):
        if data_dir is None:
            data_dir = _core.find_data(os.path.dirname(os.path.abspath(__file__)))
        self.data_dir = os.fspath(data_dir)
        _core.check_data(self.data_dir)

    def __repr__(self):
        return f"quentra.Tables({self.data_dir!r})"

    def spectrum(self, kv=100, inherent=2.5, al=1, cu=0) -> Spectrum:
        """The tube spectrum: kV, then inherent, aluminium and copper filtration in mm."""
        energy, relative, cumulative = _core.spectrum(self.data_dir, _tube(kv, inherent, al, cu))
        return Spectrum(energy, relative, cumulative)

    def quality(self, kv=100, inherent=2.5, al=1, cu=0) -> BeamQuality:
        """Mean energies, half-value layers and homogeneity of the spectrum (needs Air.dat)."""
        return BeamQuality(**_core.quality(self.data_dir, _tube(kv, inherent, al, cu)))

    def run(self, photons, kv=100, inherent=2.5, al=1, cu=0, clock: Optional[str] = None,
            seed: Optional[int] = None, threads: int = 1, first_stream: int = 0, tracks: bool = False,
            progress: Optional[Callable[[int, int], object]] = None) -> RunResult:
        """Sends photons through the phantom, as ``quentra-sim run``.

        clock is "hh:mm:ss" for the generator's warm-up; without it a seeded
        run warms up as at 00:00:00 and an unseeded one at the local time.
        threads > 1 runs streams first_stream ... first_stream + threads - 1
        of the seed, one thread each (both need a seed); runs of different
        streams of one seed add up to the run of them all. tracks records
        every track point (one stream only). progress(done, total) is called
        now and then from this thread, with total the photons of the run and
        done worked out from the first stream's count, and at the end with
        done = total; an exception from it ends the run. The
        run lets other Python threads go on, and Ctrl+C stops it.
        """
        if seed is not None:
            seed = _whole("seed", seed, 0, _MAX_SEED)
        threads = _whole("threads", threads, 1, 1024)
        first_stream = _whole("first_stream", first_stream, 0, _LAST_STREAM)
        if clock is not None and not isinstance(clock, str):
            raise TypeError(f"clock wants a text hh:mm:ss, not {type(clock).__name__}")
        if progress is not None and not callable(progress):
            raise TypeError("progress wants a function of (done, total)")
        raw = _core.run(self.data_dir, _entry_text("photons", photons), _tube(kv, inherent, al, cu), clock, seed,
                        threads, first_stream, bool(tracks), progress)
        track_rows = None
        if tracks:
            columns = raw.pop("tracks")
            track_rows = np.empty(len(columns["photon"]), dtype=TRACK_DTYPE)
            for name in TRACK_DTYPE.names:
                track_rows[name] = _TRACK_KINDS[columns[name]] if name == "kind" else columns[name]
        return RunResult(**raw, tracks=track_rows, seed=seed, first_stream=first_stream, streams=threads)

