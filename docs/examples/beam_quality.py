#!/usr/bin/python3
"""Tube spectra at three filtrations with their half-value layers, and the
scatter-to-primary ratio behind the phantom against tube voltage, with its
standard error.

    PYTHONPATH=build/python /usr/bin/python3 docs/examples/beam_quality.py [OUT.png]

writes the figure to OUT.png (docs/beam_quality.png by default) and prints
the figures it shows. QUENTRA_EXAMPLE_PHOTONS sets the photons per voltage
(2000000 by default; the runs are seeded, so the figure comes out the same).
"""
import os
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import quentra  # noqa: E402
import quentra.plot  # noqa: E402

KV = 80
FILTERS = [  # (label, added aluminium mm, copper mm, colour in both panels)
    ("2.5 mm Al inherent only", 0, 0, "tab:blue"),
    ("+ 2 mm Al", 2, 0, "tab:orange"),
    ("+ 2 mm Al + 0.2 mm Cu", 2, 0.2, "tab:green"),
]
PHANTOM = "30 × 30 × 20 cm soft tissue, 20 × 20 cm field"
VOLTAGES = range(50, 151, 10)
SEED = 2024
THREADS = 4


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / "beam_quality.png"
    photons = int(os.environ.get("QUENTRA_EXAMPLE_PHOTONS", "2000000"))
    tables = quentra.Tables()

    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5), layout="constrained")
    print(f"{KV} kV: filtration, HVL1 (mm Al), HVL1 (mm Cu), mean energy (keV)")
    for label, al, cu, colour in FILTERS:
        spectrum = tables.spectrum(KV, al=al, cu=cu)
        q = tables.quality(KV, al=al, cu=cu)
        print(f"{label}: {q.hvl1_mm_al:.4f}, {q.hvl1_mm_cu:.4f}, {q.mean_energy_number_keV:.4f}")
        quentra.plot.spectrum(left, spectrum, q, label=label, color=colour)
    left.set(title=f"Tube spectra at {KV} kV", xlim=(0, KV + 2), ylim=(0, None))
    left.legend(fontsize="small", loc="upper left")
    left.grid(alpha=0.3)

    print(f"tube voltage (kV), scatter-to-primary ratio at the exit face ± its standard error "
          f"({photons} photons each)")
    for label, al, cu, colour in FILTERS[::2]:
        used, ratios = [], []
        for kv in VOLTAGES:
            result = tables.run(photons, kv=kv, al=al, cu=cu, seed=SEED, threads=THREADS)
            # 150 kV is computed as 149.5 kV, the highest the model takes.
            used.append(result.settings.kv)
            ratios.append(result.figures["exit_scatter_to_primary"])
        print(f"{label}: " + ", ".join(f"{kv:g} {r.value:.3f}±{r.standard_error:.3f}" for kv, r in zip(used, ratios)))
        quentra.plot.errorbar(right, used, ratios, color=colour, label=label)
    right.set(title=f"Scatter behind the phantom ({photons:,} photons a point)", xlabel="tube voltage (kV)",
              ylabel="scattered / primary photons at the exit face (± 1 s.e.)")
    right.legend(fontsize="small")
    right.grid(alpha=0.3)

    fig.suptitle(f"Beam quality and scatter: {PHANTOM}, focus 80 cm above the entrance face")
    fig.savefig(out, dpi=100)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
