#!/usr/bin/python3
"""Makes the figures of every lesson in the teacher's guide.

    PYTHONPATH=build/python /usr/bin/python3 docs/lessons/make_figures.py [FOLDER]

writes 01-filtration.png and 02-voltage.png into FOLDER (docs/lessons/figures
by default) and prints every number the figures show, Monte Carlo figures
with their standard errors. QUENTRA_LESSON_PHOTONS sets the photons per run
(4000000 by default); the runs are seeded, so the figures come out the same
on any machine and any number of threads.
"""
import math
import os
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import quentra  # noqa: E402

SEED = 2024
THREADS = 4
INHERENT = 2.5  # mm Al, the program's start-up value
PHANTOM = "30 × 30 × 20 cm ICRU soft tissue, 20 × 20 cm field, focus 80 cm above the entrance face"

# Lesson 1: one voltage, the filters a student is likely to meet.
FILTRATION_KV = 80
SPECTRUM_FILTERS = [(0, 0), (1, 0), (2, 0), (4, 0), (0, 0.1), (0, 0.2)]  # (added mm Al, mm Cu)
ADDED_AL = [0.5 * i for i in range(13)]  # 0 ... 6 mm
COPPER = [(0, "tab:blue"), (0.1, "tab:orange"), (0.2, "tab:green")]  # mm Cu and its colour in every panel

# Lesson 2: the voltage range of general radiography, at three filtrations.
VOLTAGES = range(40, 151, 10)  # 150 kV is computed as 149.5 kV, the highest the model takes
BEAMS = [  # (label, added mm Al, mm Cu, colour in every panel)
    ("2.5 mm Al inherent only", 0, 0, "tab:blue"),
    ("+ 2 mm Al", 2, 0, "tab:orange"),
    ("+ 2 mm Al + 0.2 mm Cu", 2, 0.2, "tab:green"),
]


def filter_label(al, cu):
    if not al and not cu:
        return "no added filter"
    return " + ".join(part for part in (f"{al:g} mm Al" if al else "", f"{cu:g} mm Cu" if cu else "") if part)


def number(x, digits):
    """x to that many decimals; inf and nan as the tool prints them."""
    if math.isnan(x):
        return "undefined"
    return "inf" if math.isinf(x) else f"{x:.{digits}f}"


def with_error(estimate, digits, scale=1.0):
    value, error = estimate.value * scale, estimate.standard_error * scale
    return f"{number(value, digits)}±{number(error, digits)}"


class FilterTransmission:
    """The fraction of each spectrum bin's photons that pass the added filters.

    The model filters bin by bin with exp(-t mu), mu from the data folder's
    aluminium and copper tables at the bin's energy; the spectra it returns
    are normalised, so the output a filter takes away needs these factors.
    """

    def __init__(self, tables):
        folder = Path(tables.data_dir)
        self.mu = {name: np.loadtxt(folder / f"{name}.dat", delimiter=",")[:, 1] for name in ("Aluminum", "Copper")}

    def __call__(self, energy_keV, al, cu):
        rows = np.rint(energy_keV / 0.5).astype(int) - 1  # the table's row i - 1 holds bin i, 0.5 i keV
        return np.exp(-0.1 * al * self.mu["Aluminum"][rows] - 0.1 * cu * self.mu["Copper"][rows])


def relative_output(tables, transmission, kv, al, cu):
    """Photons out of the added filters per photon of the inherently filtered beam.

    Checked against the model's own filtered spectrum, so that the figure
    cannot drift from what the program computes.
    """
    bare = tables.spectrum(kv, inherent=INHERENT, al=0, cu=0)
    passed = bare.relative * transmission(bare.energy_keV, al, cu)
    model = tables.spectrum(kv, inherent=INHERENT, al=al, cu=cu).relative
    if not np.allclose(passed / passed.sum(), model, rtol=1e-9, atol=1e-15):
        sys.exit(f"the filters' transmission from {tables.data_dir} does not give the model's spectrum "
                 f"at {kv:g} kV, {filter_label(al, cu)}")
    return passed, passed.sum()


def save(fig, path):
    """The figure whole or not at all: drawn beside its place, then moved there."""
    part = path.with_name(path.name + ".part")
    try:
        fig.savefig(part, format="png", dpi=90)
        os.replace(part, path)
    finally:
        part.unlink(missing_ok=True)
        plt.close(fig)
    print(f"wrote {path}")


def lesson_filtration(tables, out):
    transmission = FilterTransmission(tables)
    fig = plt.figure(figsize=(15, 8), layout="constrained")
    grid = fig.add_gridspec(2, 3)
    spectra = fig.add_subplot(grid[:, 0])
    hvl, homogeneity = fig.add_subplot(grid[0, 1]), fig.add_subplot(grid[0, 2])
    mean, output = fig.add_subplot(grid[1, 1]), fig.add_subplot(grid[1, 2])

    print(f"Lesson 1, {FILTRATION_KV} kV, {INHERENT:g} mm Al inherent: added filter, mean energy (keV), "
          "HVL1 (mm Al), HVL2 (mm Al), homogeneity, output (photons per photon without added filter)")
    colours = plt.get_cmap("viridis")(np.linspace(0, 0.9, len(SPECTRUM_FILTERS)))
    for (al, cu), colour in zip(SPECTRUM_FILTERS, colours):
        passed, kept = relative_output(tables, transmission, FILTRATION_KV, al, cu)
        energy = tables.spectrum(FILTRATION_KV, inherent=INHERENT, al=al, cu=cu).energy_keV
        q = tables.quality(FILTRATION_KV, inherent=INHERENT, al=al, cu=cu)
        print(f"spectrum {filter_label(al, cu)}: {q.mean_energy_number_keV:.2f}, {q.hvl1_mm_al:.3f}, "
              f"{q.hvl2_mm_al:.3f}, {q.homogeneity_al:.3f}, {kept:.3f}")
        spectra.plot(energy, 100 * passed, color=colour, linestyle="--" if cu else "-",
                     label=f"{filter_label(al, cu)}: mean {q.mean_energy_number_keV:.1f} keV, "
                           f"HVL1 {q.hvl1_mm_al:.2f} mm Al, output {100 * kept:.0f} %")
    spectra.set(title=f"Spectra at {FILTRATION_KV} kV, {INHERENT:g} mm Al inherent", xlabel="photon energy (keV)",
                ylabel="photons per 0.5 keV bin\n(% of the beam without added filter)",
                xlim=(0, FILTRATION_KV + 2), ylim=(0, None))
    # Below the panel: above it would hide the tungsten K lines.
    spectra.legend(fontsize="small", loc="upper center", bbox_to_anchor=(0.5, -0.08))

    for cu, colour in COPPER:
        rows = []
        for al in ADDED_AL:
            q = tables.quality(FILTRATION_KV, inherent=INHERENT, al=al, cu=cu)
            _, kept = relative_output(tables, transmission, FILTRATION_KV, al, cu)
            rows.append((al, q.mean_energy_number_keV, q.hvl1_mm_al, q.hvl2_mm_al, q.homogeneity_al, kept))
            print(f"curve {cu:g} mm Cu, {al:g} mm Al: {q.mean_energy_number_keV:.2f}, {q.hvl1_mm_al:.3f}, "
                  f"{q.hvl2_mm_al:.3f}, {q.homogeneity_al:.3f}, {kept:.3f}")
        al, energy, hvl1, hvl2, h, kept = map(np.array, zip(*rows))
        label = f"{cu:g} mm Cu" if cu else "no copper"
        hvl.plot(al, hvl1, "o-", color=colour, label=f"HVL1, {label}")
        hvl.plot(al, hvl2, "s--", color=colour, label=f"HVL2, {label}")
        homogeneity.plot(al, h, "o-", color=colour, label=label)
        mean.plot(al, energy, "o-", color=colour, label=label)
        output.plot(al, 100 * kept, "o-", color=colour, label=label)
    hvl.set(title="Half-value layers", ylabel="mm Al", ylim=(0, None))
    homogeneity.set(title="Homogeneity coefficient HVL1 / HVL2", ylim=(None, 1))
    homogeneity.axhline(1, color="grey", linewidth=0.8)
    mean.set(title="Mean photon energy", ylabel="keV")
    output.set(title="Output: photons out of the added filter", ylabel="% of the beam without added filter",
               ylim=(0, 105))
    hvl.legend(fontsize="small", loc="lower center", ncol=3)
    for panel in (homogeneity, mean, output):
        panel.legend(fontsize="small")
    for panel in (hvl, homogeneity, mean, output):
        panel.set(xlabel="added aluminium (mm), on top of the copper")
    for panel in (spectra, hvl, homogeneity, mean, output):
        panel.grid(alpha=0.3)
    fig.suptitle("Lesson 1: filtration hardens the beam (narrow beam, photon-number spectra, air-kerma HVLs)")
    save(fig, out / "01-filtration.png")


def lesson_voltage(tables, out, photons):
    fig, (primary, by_number, by_energy) = plt.subplots(1, 3, figsize=(16, 5.2), layout="constrained")
    print(f"Lesson 2, {photons} photons a run, seed {SEED}: beam, tube voltage (kV), transmitted primary "
          "fraction, scatter-to-primary at the exit face by number, by energy (each ± its standard error)")
    for label, al, cu, colour in BEAMS:
        used, columns = [], {"fraction": [], "number": [], "energy": []}
        for kv in VOLTAGES:
            result = tables.run(photons, kv=kv, inherent=INHERENT, al=al, cu=cu, seed=SEED, threads=THREADS)
            used.append(result.settings.kv)
            share = 1 / result.incident if result.incident else math.nan
            transmitted = result.figures["transmitted"]
            number_ratio = result.figures["exit_scatter_to_primary"]
            energy_ratio = result.figures["exit_energy_scatter_to_primary"]
            columns["fraction"].append((transmitted.value * share, transmitted.standard_error * share))
            columns["number"].append(number_ratio)
            columns["energy"].append(energy_ratio)
            print(f"{label}, {result.settings.kv:g} kV: {with_error(transmitted, 6, share)}, "
                  f"{with_error(number_ratio, 3)}, {with_error(energy_ratio, 3)}")
        for panel, name in ((primary, "fraction"), (by_number, "number"), (by_energy, "energy")):
            points = [(kv, v, e) for kv, (v, e) in zip(used, columns[name]) if math.isfinite(v) and v > 0]
            if points:
                x, y, e = zip(*points)
                panel.errorbar(x, y, yerr=[0 if math.isnan(v) else v for v in e], fmt="o-", capsize=3,
                               color=colour, label=label)
    primary.set(title="Primary photons through the phantom", yscale="log",
                ylabel="transmitted primary / incident photons (± 1 s.e.)")
    by_number.set(title="Scatter-to-primary ratio at the exit face, by number",
                  ylabel="scattered / primary photons (± 1 s.e.)")
    by_energy.set(title="Scatter-to-primary ratio at the exit face, by energy",
                  ylabel="scattered / primary energy (± 1 s.e.)")
    for panel in (primary, by_number, by_energy):
        panel.set(xlabel="tube voltage (kV)")
        panel.legend(fontsize="small")
        panel.grid(alpha=0.3, which="both")
    fig.suptitle(f"Lesson 2: tube voltage against transmission and scatter ({PHANTOM}; "
                 f"{photons:,} photons a point)")
    save(fig, out / "02-voltage.png")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "figures"
    text = os.environ.get("QUENTRA_LESSON_PHOTONS", "4000000")
    if not text.isdigit() or int(text) < 2:
        sys.exit(f"QUENTRA_LESSON_PHOTONS wants a whole number of photons of at least 2, not {text!r}")
    out.mkdir(parents=True, exist_ok=True)
    tables = quentra.Tables()
    lesson_filtration(tables, out)
    lesson_voltage(tables, out, int(text))


if __name__ == "__main__":
    main()
