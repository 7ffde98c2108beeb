#!/usr/bin/python3
"""Makes the figures of every lesson in the teacher's guide.

    PYTHONPATH=build/python /usr/bin/python3 docs/lessons/make_figures.py [FOLDER]

writes 01-filtration.png, 02-voltage.png, 03-field-and-thickness.png,
04-depth-dose.png and 05-exit-picture.png into FOLDER (docs/lessons/figures
by default) and prints every number the figures show, Monte Carlo figures
with their standard errors (the pictures of lesson 5 show every pixel of the
exit face; it prints the profile across them and the centre's figures, and
the tool's --exit-image writes every pixel). QUENTRA_LESSON_PHOTONS sets the
photons of a run (4000000 by default); lessons 3 and 4, whose figures come
from small regions, run 4 and 25 times that, and lesson 5's one run 10 times. The
runs are seeded, so the figures come out the same on any machine and any
number of threads.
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

# Lesson 3: one beam, the field opened and the block thickened.
GEOMETRY_KV = 100
SIDES = [5, 10, 15, 20, 25, 30]  # cm: the field's side at thickness 20, and the thickness with a 20 cm field
CENTRE_HALF = 1.0  # cm: the central 2 x 2 cm of the exit face, 4 x 4 of its 0.5 cm pixels

# Lesson 4: dose along the beam's axis at three voltages.
DOSE_VOLTAGES = [(60, "tab:blue"), (80, "tab:orange"), (120, "tab:green")]

# Lesson 5: one picture of the exit face.
PICTURE_KV = 80

# The lessons whose figures come from small regions run more photons, the same multiple at every count.
MORE_PHOTONS = {3: 4, 4: 25, 5: 10}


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


def summed(values, errors, inside, incident):
    """A sum over pixels and its variance.

    A photon leaves through one pixel at most, so its square over the region
    is the sum of its squares over the pixels: the pixels' own errors, with
    the means taken out again, give the region's sample variance exactly.
    """
    total = values[inside].sum()
    return total, (errors[inside] ** 2).sum() + ((values[inside] ** 2).sum() - total ** 2) / (incident - 1)


def ratio_of_sums(scattered, primary, incident):
    """Scattered over primary, from (sum, variance) pairs, with its delta-method standard error.

    A photon leaves as one kind only, so the two sums' covariance is
    -S P / (N - 1). Returns inf or nan where the sums give no ratio, nan where
    they give no error.
    """
    (s, s_var), (p, p_var) = scattered, primary
    if p == 0:
        return quentra.Estimate(math.inf if s else math.nan, math.nan)
    ratio = s / p
    if s == 0 or incident < 2:
        return quentra.Estimate(ratio, math.nan)
    return quentra.Estimate(ratio, ratio * math.sqrt(max(s_var / s ** 2 + p_var / p ** 2 + 2 / (incident - 1), 0)))


def central_scatter_to_primary(result, energy=False):
    """The scatter-to-primary ratio in the exit face's central 2 x 2 cm, by number or by energy."""
    image, n = result.exit_image, result.incident
    x, y = np.meshgrid(image.x_cm, image.y_cm, indexing="xy")
    inside = (np.abs(x) < CENTRE_HALF) & (np.abs(y) < CENTRE_HALF)
    unit = "_energy_keV" if energy else ""
    error = "_energy_standard_error_keV" if energy else "_standard_error"
    return ratio_of_sums(*(summed(getattr(image, kind + unit), getattr(image, kind + error), inside, n)
                           for kind in ("scattered", "primary")), n)


def plot_estimates(panel, x, estimates, **style):
    """Points with ± 1 standard error bars, leaving out those the run gives no finite value for."""
    points = [(u, e.value, 0 if math.isnan(e.standard_error) else e.standard_error)
              for u, e in zip(x, estimates) if math.isfinite(e.value)]
    if points:
        u, v, e = zip(*points)
        panel.errorbar(u, v, yerr=e, capsize=3, **style)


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
          "HVL1 (mm Al), HVL2 (mm Al), homogeneity, output (% of the photons without added filter)")
    colours = plt.get_cmap("viridis")(np.linspace(0, 0.9, len(SPECTRUM_FILTERS)))
    for (al, cu), colour in zip(SPECTRUM_FILTERS, colours):
        passed, kept = relative_output(tables, transmission, FILTRATION_KV, al, cu)
        energy = tables.spectrum(FILTRATION_KV, inherent=INHERENT, al=al, cu=cu).energy_keV
        q = tables.quality(FILTRATION_KV, inherent=INHERENT, al=al, cu=cu)
        print(f"spectrum {filter_label(al, cu)}: {q.mean_energy_number_keV:.2f}, {q.hvl1_mm_al:.3f}, "
              f"{q.hvl2_mm_al:.3f}, {q.homogeneity_al:.3f}, {100 * kept:.1f} %")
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
                  f"{q.hvl2_mm_al:.3f}, {q.homogeneity_al:.3f}, {100 * kept:.1f} %")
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


def lesson_field_and_thickness(tables, out, photons):
    fig, panels = plt.subplots(1, 2, figsize=(14, 5.4), layout="constrained")
    print(f"Lesson 3, {GEOMETRY_KV} kV, {INHERENT:g} mm Al inherent, {photons} photons a run, seed {SEED}: what was "
          "varied (cm), scatter-to-primary at the exit face by number over the whole face, in its central "
          f"{2 * CENTRE_HALF:g} x {2 * CENTRE_HALF:g} cm; primary and scattered photons leaving the exit face per "
          "1000 incident photons (each ± its standard error)")
    for panel, key, fixed, label in ((panels[0], "field", dict(thickness=20), "field side"),
                                     (panels[1], "thickness", dict(field=20), "thickness")):
        whole, central = [], []
        for side in SIDES:
            result = tables.run(photons, kv=GEOMETRY_KV, inherent=INHERENT, al=0, cu=0, seed=SEED,
                                threads=THREADS, exit_image=True, **fixed, **{key: side})
            whole.append(result.figures["exit_scatter_to_primary"])
            central.append(central_scatter_to_primary(result))
            # What the whole face's ratio is made of: the beam outgrows the face, the scatter leaves by the sides.
            image, n = result.exit_image, result.incident
            primary = result.figures["exit_primary"]
            scattered = summed(image.scattered, image.scattered_standard_error, np.full(image.scattered.shape, True), n)
            scattered = quentra.Estimate(scattered[0], math.sqrt(max(scattered[1], 0)))
            print(f"{label} {side:g}: {with_error(whole[-1], 4)}, {with_error(central[-1], 4)}, "
                  f"{with_error(primary, 3, 1000 / n)}, {with_error(scattered, 3, 1000 / n)}")
        plot_estimates(panel, SIDES, whole, fmt="o-", color="tab:blue", label="whole exit face")
        plot_estimates(panel, SIDES, central, fmt="s--", color="tab:red",
                       label=f"central {2 * CENTRE_HALF:g} × {2 * CENTRE_HALF:g} cm, behind the field's centre")
        panel.legend(fontsize="small", loc="upper left")
        panel.grid(alpha=0.3)
        panel.set(ylim=(0, None))
    panels[0].set(title="Against the field (20 cm of tissue)", xlabel="side of the square field at the entrance (cm)",
                  ylabel="scattered / primary photons at the exit face (± 1 s.e.)")
    panels[1].set(title="Against the thickness (20 × 20 cm field)", xlabel="tissue thickness along the beam (cm)",
                  ylabel="scattered / primary photons at the exit face (± 1 s.e.)")
    fig.suptitle(f"Lesson 3: scatter against field size and thickness ({GEOMETRY_KV} kV, {INHERENT:g} mm Al; "
                 f"30 × 30 cm block, focus 80 cm above it; {photons:,} photons a point)")
    save(fig, out / "03-field-and-thickness.png")


def slab_ratio(a, b):
    """a over b, two slabs' estimates taken as independent, with its standard error; nan where a slab is empty."""
    if not (a.value > 0 and b.value > 0):
        return quentra.Estimate(math.nan, math.nan)
    ratio = a.value / b.value
    return quentra.Estimate(ratio, ratio * math.hypot(a.standard_error / a.value, b.standard_error / b.value))


def depth_figures(kv, depth, dose, total, first):
    """What the lesson's text reads off the curves: the fall per 5 cm and per slab, the first interactions' share."""
    at = {round(float(d), 2): i for i, d in enumerate(depth)}
    for near, far in ((0.25, 5.25), (5.25, 10.25), (10.25, 15.25)):
        print(f"fall {kv:g} kV, {near:g} to {far:g} cm: dose falls by a factor of "
              f"{with_error(slab_ratio(dose[at[near]], dose[at[far]]), 2)}")
    # Over ten slabs of the middle, taken as one factor a slab.
    middle = slab_ratio(dose[at[15.25]], dose[at[5.25]])
    per_slab = 1 - middle.value ** 0.05  # nan stays nan
    print(f"fall {kv:g} kV, a slab between 5.25 and 15.25 cm: "
          f"{with_error(quentra.Estimate(per_slab, 0.05 * middle.value ** -0.95 * middle.standard_error), 3)}")
    last = slab_ratio(dose[-1], dose[-2])
    print(f"fall {kv:g} kV, last slab ({depth[-2]:g} to {depth[-1]:g} cm): "
          f"{with_error(quentra.Estimate(1 - last.value, last.standard_error), 3)}")
    for d in (0.25, 5.25, 10.25, 19.75):
        share = first[at[d]].value / total[at[d]].value if total[at[d]].value else math.nan
        print(f"first share {kv:g} kV, {d:g} cm: {number(100 * share, 1)} %")


def crossing(depth, a, b):
    """The depth where curve a falls below curve b, linear in the log of the dose between slab centres."""
    if not all(x.value > 0 and y.value > 0 for x, y in zip(a, b)):
        return math.nan  # too few photons for every slab
    gap = [math.log(x.value / y.value) for x, y in zip(a, b)]
    for i in range(1, len(gap)):
        if (gap[i - 1] > 0) != (gap[i] > 0):
            return depth[i - 1] + (depth[i] - depth[i - 1]) * gap[i - 1] / (gap[i - 1] - gap[i])
    return math.nan


def lesson_depth_dose(tables, out, photons):
    fig, (axis, slabs) = plt.subplots(1, 2, figsize=(14, 5.4), layout="constrained")
    print(f"Lesson 4, {INHERENT:g} mm Al inherent, {photons} photons a run, seed {SEED}: tube voltage (kV), slab "
          "centre depth (cm), central-axis dose (fGy, 10^-3 pGy, per photon), energy left in the slab, the part of "
          "it first interactions left (keV per photon), each ± its standard error")
    axis_doses = {}
    for kv, colour in DOSE_VOLTAGES:
        result = tables.run(photons, kv=kv, inherent=INHERENT, al=0, cu=0, seed=SEED, threads=THREADS, dose=True)
        rows = result.depth_dose
        depth = rows["depth_cm"]
        dose = [quentra.Estimate(1e3 * v, 1e3 * e)  # fGy
                for v, e in zip(rows["axis_dose_pGy"], rows["axis_dose_standard_error_pGy"])]
        total = [quentra.Estimate(*v) for v in zip(rows["energy_keV"], rows["energy_standard_error_keV"])]
        first = [quentra.Estimate(*v) for v in zip(rows["first_interaction_keV"],
                                                   rows["first_interaction_standard_error_keV"])]
        for d, a, t, f in zip(depth, dose, total, first):
            print(f"depth {result.settings.kv:g} kV, {d:g} cm: {with_error(a, 4)}, {with_error(t, 4)}, "
                  f"{with_error(f, 4)}")
        # The two slabs share few photons; taking them as independent overstates the error a little.
        (entrance, entrance_error), (exit_, exit_error) = (
            (rows[i]["axis_dose_pGy"], rows[i]["axis_dose_standard_error_pGy"]) for i in (0, -1))
        ratio = entrance / exit_ if exit_ else math.inf if entrance else math.nan
        error = ratio * math.hypot(entrance_error / entrance, exit_error / exit_) if entrance and exit_ else math.nan
        print(f"entrance/exit {result.settings.kv:g} kV: {with_error(quentra.Estimate(ratio, error), 1)}")
        depth_figures(result.settings.kv, depth, dose, total, first)
        axis_doses[kv] = dose
        plot_estimates(axis, depth, dose, fmt="o-", markersize=3, color=colour,
                       label=f"{kv} kV: entrance / exit {number(ratio, 0)}")
        plot_estimates(slabs, depth, total, fmt="o-", markersize=3, color=colour, label=f"{kv} kV, all interactions")
        plot_estimates(slabs, depth, first, fmt="^--", markersize=3, color=colour,
                       label=f"{kv} kV, first interactions only")
    for (low, _), (high, _) in zip(DOSE_VOLTAGES, DOSE_VOLTAGES[1:] + DOSE_VOLTAGES[:1]):
        print(f"curves {min(low, high)} and {max(low, high)} kV cross at depth (cm): "
              f"{number(crossing(depth, axis_doses[low], axis_doses[high]), 2)}")
    axis.set(title="Dose on the beam's axis (2 × 2 cm column)", yscale="log",
             ylabel="absorbed dose per incident photon (fGy = 10⁻³ pGy, ± 1 s.e.)")
    slabs.set(title="Energy left in each 0.5 cm slab, and the first interactions' part",
              ylabel="keV per incident photon (± 1 s.e.)", ylim=(0, None))
    for panel in (axis, slabs):
        panel.set(xlabel="depth below the entrance face (cm)", xlim=(0, 20))
        panel.legend(fontsize="small", loc="upper right")
        panel.grid(alpha=0.3, which="both")
    fig.suptitle(f"Lesson 4: dose against depth ({INHERENT:g} mm Al; {PHANTOM}; {photons:,} photons a curve)")
    save(fig, out / "04-depth-dose.png")


def lesson_exit_picture(tables, out, photons):
    result = tables.run(photons, kv=PICTURE_KV, inherent=INHERENT, al=0, cu=0, seed=SEED, threads=THREADS,
                        exit_image=True)
    image, n = result.exit_image, result.incident
    per = 1e6 / n if n else math.nan  # per million incident photons
    fig = plt.figure(figsize=(16, 9.6), layout="constrained")
    grid = fig.add_gridspec(2, 6)
    pictures = [fig.add_subplot(grid[0, 2 * i:2 * i + 2]) for i in range(3)]
    by_number, by_energy = fig.add_subplot(grid[1, :3]), fig.add_subplot(grid[1, 3:])
    shown = [("primary alone", image.primary), ("scatter alone", image.scattered),
             ("primary + scatter", image.primary + image.scattered)]
    top = max(picture.max() for _, picture in shown) * per
    edges = (image.x_cm[0] - 0.25, image.x_cm[-1] + 0.25, image.y_cm[0] - 0.25, image.y_cm[-1] + 0.25)
    for panel, (title, picture) in zip(pictures, shown):
        drawn = panel.imshow(picture * per, origin="lower", extent=edges, cmap="gray", vmin=0, vmax=top)
        panel.axhline(0, color="tab:red", linewidth=1, linestyle=":")  # where the profile runs
        panel.set(title=title, xlabel="x on the exit face (cm)", ylabel="y (cm)")
    fig.colorbar(drawn, ax=pictures, label="photons per 0.5 cm pixel per 10⁶ incident photons", shrink=0.9)

    print(f"Lesson 5, {PICTURE_KV} kV, {INHERENT:g} mm Al inherent, {photons} photons, seed {SEED}: at the exit "
          f"face's centre ({2 * CENTRE_HALF:g} x {2 * CENTRE_HALF:g} cm), unit, scatter-to-primary, the share of "
          "a thin object's contrast left with the scatter, 1/(1 + ratio) (each ± its standard error)")
    for unit, energy in (("by number", False), ("by energy", True)):
        ratio = central_scatter_to_primary(result, energy)
        kept = quentra.Estimate(1 / (1 + ratio.value), ratio.standard_error / (1 + ratio.value) ** 2)
        print(f"centre {unit}: {with_error(ratio, 3)}, {with_error(kept, 3)}")

    middle = np.abs(image.y_cm) < 0.5  # the two pixel rows either side of the axis
    print(f"Lesson 5 profile, the mean of the two rows at y = ±0.25 cm, per 10⁶ incident photons: x (cm), primary, "
          "scattered photons per pixel, primary, scattered energy per pixel (keV), each ± its standard error")
    profiles = {}
    for unit, suffix, error in (("number", "", "_standard_error"),
                                ("energy", "_energy_keV", "_energy_standard_error_keV")):
        for kind in ("primary", "scattered"):
            values = getattr(image, kind + suffix)[middle].mean(axis=0) * per
            # A photon leaves through one pixel at most: the rows' errors add as independent ones.
            errors = np.sqrt((getattr(image, kind + error)[middle] ** 2).sum(axis=0)) / 2 * per
            profiles[unit, kind] = [quentra.Estimate(v, e) for v, e in zip(values, errors)]
    for i, x in enumerate(image.x_cm):
        print(f"profile x {x:g}: " + ", ".join(with_error(profiles[key][i], digits) for key, digits in
                                               ((("number", "primary"), 2), (("number", "scattered"), 2),
                                                (("energy", "primary"), 1), (("energy", "scattered"), 1))))
    for panel, unit, ylabel in ((by_number, "number", "photons per 0.5 cm pixel per 10⁶ incident photons"),
                                (by_energy, "energy", "keV per 0.5 cm pixel per 10⁶ incident photons")):
        primary, scattered = profiles[unit, "primary"], profiles[unit, "scattered"]
        both = [quentra.Estimate(p.value + s.value, math.hypot(p.standard_error, s.standard_error))
                for p, s in zip(primary, scattered)]
        plot_estimates(panel, image.x_cm, primary, fmt="o-", markersize=3, color="tab:blue", label="primary alone")
        plot_estimates(panel, image.x_cm, scattered, fmt="s-", markersize=3, color="tab:red", label="scatter alone")
        plot_estimates(panel, image.x_cm, both, fmt="^-", markersize=3, color="black", label="primary + scatter")
        panel.set(title=f"Profile across the middle, by {unit} (± 1 s.e.)", xlabel="x on the exit face (cm)",
                  ylabel=ylabel, ylim=(0, None))
        panel.legend(fontsize="small", loc="upper right")
        panel.grid(alpha=0.3)
    fig.suptitle(f"Lesson 5: the exit face with and without scatter ({PICTURE_KV} kV, {INHERENT:g} mm Al; "
                 f"{photons:,} photons)\n{PHANTOM}; no object in the block")
    save(fig, out / "05-exit-picture.png")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "figures"
    text = os.environ.get("QUENTRA_LESSON_PHOTONS", "4000000")
    if not text.isdigit() or int(text) < 2:
        sys.exit(f"QUENTRA_LESSON_PHOTONS wants a whole number of photons of at least 2, not {text!r}")
    out.mkdir(parents=True, exist_ok=True)
    tables = quentra.Tables()
    lesson_filtration(tables, out)
    photons = int(text)
    lesson_voltage(tables, out, photons)
    lesson_field_and_thickness(tables, out, MORE_PHOTONS[3] * photons)
    lesson_depth_dose(tables, out, MORE_PHOTONS[4] * photons)
    lesson_exit_picture(tables, out, MORE_PHOTONS[5] * photons)


if __name__ == "__main__":
    main()
