#!/usr/bin/python3
"""Writes ICRU.dat, Tungsten.dat, Aluminum.dat and Copper.dat from xraylib,
and the tables of the materials a scene is made of (materials/).

Usage: /usr/bin/python3 generate_data.py [OUTDIR]   (OUTDIR: this folder)

Deterministic: the same xraylib gives byte-identical files. README.md in this
folder describes the formats and the method; check_data.py regenerates and
compares.
"""
import bisect
import math
import os
import sys

import xraylib

TISSUE = "Tissue, Soft (ICRU four-component)"
# (Z, mass fraction); density 1.00 g/cm3, so cm2/g equals cm-1.
TISSUE_ELEMENTS = ((1, 0.101172), (6, 0.111), (7, 0.026), (8, 0.761828))
TISSUE_DENSITY = 1.00
# (file, Z, density in g/cm3)
METALS = (("Tungsten.dat", 74, 19.3), ("Aluminum.dat", 13, 2.699), ("Copper.dat", 29, 8.96))

# Tissue energy rows: chosen from a 0.5 keV lattice so that log-log
# interpolation between neighbours stays within this relative error, tested
# every 0.05 keV (which includes every 0.5 keV point the program is checked at).
E_FIRST_KEV, E_LAST_KEV, E_LATTICE_KEV, E_PROBE_KEV = 5.0, 150.0, 0.5, 0.05
E_TOLERANCE = 0.002

# Momentum grid: 45 points from 0 to 10 1/Angstrom. The second point is fixed;
# the rest are 3-significant-digit values placed so that the worst relative
# error of linear interpolation (S(x), and x as a function of the cumulative
# form factor) is as small as 45 points allow.
N_MOMENTUM = 45
X_SECOND, X_LAST = 0.01, 10.0
SIMPSON_STEPS = 400    # sub-intervals in x^2 between neighbouring grid points
PROBES_DESIGN = 24     # probes per interval while placing points
PROBES_REPORT = 100    # probes per interval for the printed accuracy
REFERENCE_POINTS = 40000

ENERGY_FMT = "%.9g"
VALUE_FMT = "%.8E"


def check_composition():
    """The weights above must be the ones xraylib's compound uses."""
    data = xraylib.GetCompoundDataNISTByName(TISSUE)
    got = tuple(zip(data["Elements"], data["massFractions"]))
    if len(got) != len(TISSUE_ELEMENTS) or any(
            z != zz or abs(w - ww) > 1e-9 for (z, w), (zz, ww) in zip(TISSUE_ELEMENTS, got)):
        raise SystemExit("xraylib's %r has elements/fractions %r, expected %r" % (TISSUE, got, TISSUE_ELEMENTS))
    if abs(data["density"] - TISSUE_DENSITY) > 1e-12:
        raise SystemExit("xraylib's %r has density %r, expected %r" % (TISSUE, data["density"], TISSUE_DENSITY))


# ---------------------------------------------------------------- tissue rows

def tissue_mu(e_kev):
    """Coherent, incoherent, photoelectric, in cm-1."""
    return (xraylib.CS_Rayl_CP(TISSUE, e_kev) * TISSUE_DENSITY,
            xraylib.CS_Compt_CP(TISSUE, e_kev) * TISSUE_DENSITY,
            xraylib.CS_Photo_CP(TISSUE, e_kev) * TISSUE_DENSITY)


def loglog(e, ea, eb, ma, mb):
    f = (math.log(e) - math.log(ea)) / (math.log(eb) - math.log(ea))
    return tuple(math.exp(math.log(a) + (math.log(b) - math.log(a)) * f) for a, b in zip(ma, mb))


def segment_error(ea, eb, ma, mb, probe, mu=tissue_mu):
    """Worst relative error per coefficient inside (ea, eb), probed every `probe` keV."""
    worst = [0.0, 0.0, 0.0]
    n = int(round((eb - ea) / probe))
    for j in range(1, n):
        e = ea + j * probe
        for i, (v, ref) in enumerate(zip(loglog(e, ea, eb, ma, mb), mu(e))):
            worst[i] = max(worst[i], abs(v / ref - 1))
    return worst


def place_rows(lattice, values, mu, tolerance, probe, what):
    """Greedy: from each row, step to the farthest lattice energy that keeps
    the log-log interpolation of `mu` within `tolerance`, probed every
    `probe` keV; `values` are mu at the lattice (at its ends, the side of an
    edge that the segment lies on). Gives the indices of the rows."""
    rows, i = [0], 0
    while i < len(lattice) - 1:
        best = None
        for j in range(i + 1, len(lattice)):
            if max(segment_error(lattice[i], lattice[j], values[i], values[j], probe, mu)) > tolerance:
                break
            best = j
        if best is None:   # even one lattice step is too coarse
            raise SystemExit("%sno energy row fits after %g keV" % (what, lattice[i]))
        rows.append(best)
        i = best
    return rows


def place_energy_rows(mu=tissue_mu, tolerance=E_TOLERANCE):
    """The tissue's rows on the 0.5 keV lattice, within `tolerance`."""
    steps = int(round((E_LAST_KEV - E_FIRST_KEV) / E_LATTICE_KEV))
    lattice = [E_FIRST_KEV + E_LATTICE_KEV * i for i in range(steps + 1)]
    rows = place_rows(lattice, [mu(e) for e in lattice], mu, tolerance, E_PROBE_KEV, "")
    return [lattice[i] for i in rows]


def interpolation_error(rows, probes, mu=tissue_mu):
    """Worst relative error per coefficient of log-log interpolation over `rows` at `probes`."""
    mus = [mu(e) for e in rows]
    worst = [0.0, 0.0, 0.0]
    for e in probes:
        k = max(1, min(len(rows) - 1, bisect.bisect_right(rows, e)))
        for i, (v, ref) in enumerate(zip(loglog(e, rows[k - 1], rows[k], mus[k - 1], mus[k]), mu(e))):
            worst[i] = max(worst[i], abs(v / ref - 1))
    return worst


# ------------------------------------------------------------- momentum table

# Mass fraction over atomic weight, per element.
WEIGHTS = tuple((z, w / xraylib.AtomicWeight(z)) for z, w in TISSUE_ELEMENTS)


def f_squared(x, weights=WEIGHTS):
    """Sum over the elements of (w/A) F(Z, x)^2."""
    # xraylib's form factors refuse 0 < x < 1e-7; F is flat there, so use F(0).
    if x < 1e-7:
        x = 0.0
    return sum(wa * xraylib.FF_Rayl(z, x) ** 2 for z, wa in weights)


def incoherent(x, weights=WEIGHTS):
    """Sum over the elements of (w/A) S(Z, x); S is 0 at x = 0 (xraylib refuses x = 0)."""
    if x == 0:
        return 0.0
    return sum(wa * xraylib.SF_Compt(z, x) for z, wa in weights)


def integrate_f_squared(xa, xb, steps=SIMPSON_STEPS, weights=WEIGHTS):
    """Integral of F^2 d(x^2) from xa to xb, composite Simpson in s = x^2."""
    sa, sb = xa * xa, xb * xb
    h = (sb - sa) / steps
    total = f_squared(xa, weights) + f_squared(xb, weights)
    for j in range(1, steps):
        total += (4 if j % 2 else 2) * f_squared(math.sqrt(sa + j * h), weights)
    return total * h / 3


class Reference:
    """Dense cumulative form factor, for judging the 45-point table.

    Nodes are quadratic in x (even in x^2); between nodes the cumulative
    value is taken as linear in x^2, which is exact where F^2 is constant."""

    def __init__(self, x_last=X_LAST, points=REFERENCE_POINTS, weights=WEIGHTS):
        self.weights = weights
        self.x = [x_last * (i / points) ** 2 for i in range(points + 1)]
        self.s = [v * v for v in self.x]
        self.cdf = [0.0]
        for i in range(1, points + 1):
            self.cdf.append(self.cdf[-1] + integrate_f_squared(self.x[i - 1], self.x[i], 2, weights))

    def cdf_at(self, x):
        i = min(max(bisect.bisect_right(self.x, x), 1), len(self.x) - 1)
        t = (x * x - self.s[i - 1]) / (self.s[i] - self.s[i - 1])
        return self.cdf[i - 1] + t * (self.cdf[i] - self.cdf[i - 1])

    def x_at(self, u):
        i = min(max(bisect.bisect_right(self.cdf, u), 1), len(self.cdf) - 1)
        t = (u - self.cdf[i - 1]) / (self.cdf[i] - self.cdf[i - 1])
        return math.sqrt(self.s[i - 1] + t * (self.s[i] - self.s[i - 1]))


def interval_errors(xa, xb, sa, sb, ca, cb, ref, probes):
    """Worst relative errors inside one interval: S by linear interpolation in
    x, and x by linear interpolation in the cumulative value (the inverse)."""
    es = ex = 0.0
    for j in range(1, probes):
        t = j / probes
        x = xa + (xb - xa) * t
        es = max(es, abs((sa + (sb - sa) * t) / incoherent(x, ref.weights) - 1))
        ex = max(ex, abs((xa + (xb - xa) * t) / ref.x_at(ca + (cb - ca) * t) - 1))
    return es, ex


def lattice_3_digits(lo, hi):
    """All values with 3 significant digits in [lo, hi], ascending."""
    values = set()
    for exponent in range(-4, 4):
        for m in range(100, 1000):
            v = float("%de%d" % (m, exponent - 2))
            if lo <= v <= hi:
                values.add(v)
    return sorted(values)


def place_momentum_grid(ref):
    lattice = lattice_3_digits(X_SECOND, X_LAST)
    memo = {}

    def fits(a, b, tol):
        if (a, b) not in memo:
            xa, xb = lattice[a], lattice[b]
            memo[a, b] = max(interval_errors(xa, xb, incoherent(xa, ref.weights), incoherent(xb, ref.weights),
                                             ref.cdf_at(xa), ref.cdf_at(xb), ref, PROBES_DESIGN))
        return memo[a, b] <= tol

    def greedy(tol):
        """Lattice indices of the points after 0, each the farthest admissible
        step from the one before; None if N_MOMENTUM points do not reach X_LAST."""
        path = [0]
        while path[-1] < len(lattice) - 1 and len(path) < N_MOMENTUM - 1:
            a = path[-1]
            if not fits(a, a + 1, tol):
                return None
            lo, hi = a + 1, len(lattice) - 1   # error grows with the interval
            while lo < hi:
                mid = (lo + hi + 1) // 2
                if fits(a, mid, tol):
                    lo = mid
                else:
                    hi = mid - 1
            path.append(lo)
        return path if path[-1] == len(lattice) - 1 else None

    lo, hi = 1e-4, 0.1
    if greedy(hi) is None:
        raise SystemExit("45 momentum points cannot reach %g even at %g error" % (X_LAST, hi))
    while hi / lo > 1.0001:   # smallest tolerance that still reaches X_LAST
        mid = math.sqrt(lo * hi)
        if greedy(mid) is None:
            lo = mid
        else:
            hi = mid
    path = greedy(hi)
    if len(path) != N_MOMENTUM - 1:
        raise SystemExit("momentum grid has %d points, not %d" % (len(path) + 1, N_MOMENTUM))
    return [0.0] + [lattice[i] for i in path]


def momentum_table(grid, weights=WEIGHTS):
    cdf = [0.0]
    for xa, xb in zip(grid, grid[1:]):
        cdf.append(cdf[-1] + integrate_f_squared(xa, xb, weights=weights))
    # SF_Compt overshoots its plateau by ~1e-6 between its nodes; the program
    # needs S rising to its largest value at the last point.
    s, top = [], 0.0
    for x in grid:
        top = max(top, incoherent(x, weights))
        s.append(top)
    return cdf, s


def momentum_accuracy(grid, cdf, s, ref):
    """Worst relative errors of the table's linear interpolation beyond the
    first interval, and the worst absolute x error of the inverse inside it
    (where x grows like the square root of the cumulative value)."""
    es = ex = 0.0
    for k in range(2, len(grid)):
        a, b = interval_errors(grid[k - 1], grid[k], s[k - 1], s[k], cdf[k - 1], cdf[k], ref, PROBES_REPORT)
        es, ex = max(es, a), max(ex, b)
    first = max(abs(grid[1] * j / PROBES_REPORT - ref.x_at(cdf[1] * j / PROBES_REPORT))
                for j in range(1, PROBES_REPORT))
    return es, ex, first


# ------------------------------------------------------- a scene's materials

# The materials of a scene's objects, for the fine path: each by its
# elements' mass fractions and its density (xraylib's NIST compounds), its
# coefficients xraylib's elemental cross sections summed by mass fraction,
# its energy rows placed as the tissue's but within SCENE_E_TOLERANCE, with
# a pair of rows at every absorption edge in the range (the same energy, the
# coefficients just below and just above it), and its momentum table made as
# the tissue's.
SCENE_E_TOLERANCE = 0.0002
# The rows of a scene material lie on a finer lattice than the tissue's, as
# 0.02 % asks for rows closer than 0.5 keV at the lowest energies.
SCENE_LATTICE_KEV, SCENE_PROBE_KEV = 0.1, 0.01
SCENE_FOLDER = "materials"
EDGE_WINDOW_KEV = 0.01  # where the jump of an edge is looked for, either side of EdgeEnergy
EDGE_SHELLS = (("K", xraylib.K_SHELL), ("L1", xraylib.L1_SHELL), ("L2", xraylib.L2_SHELL),
               ("L3", xraylib.L3_SHELL), ("M1", xraylib.M1_SHELL))
IODINE_MG_PER_ML = 10.0


def nist(name):
    data = xraylib.GetCompoundDataNISTByName(name)
    return tuple(zip(data["Elements"], data["massFractions"])), data["density"]


def with_iodine(name, mg_per_ml):
    """A NIST compound with `mg_per_ml` of iodine dissolved in each ml, its
    volume unchanged."""
    elements, density = nist(name)
    added = mg_per_ml / 1000.0
    total = density + added
    return tuple((z, w * density / total) for z, w in elements) + ((53, added / total),), total


class SceneMaterial:
    def __init__(self, file, name, source, elements, density):
        self.file, self.name, self.source = file, name, source
        self.elements, self.density = elements, density
        self.weights = tuple((z, w / xraylib.AtomicWeight(z)) for z, w in elements)

    def mu(self, e_kev):
        """Coherent, incoherent, photoelectric, in cm-1."""
        return tuple(self.density * sum(w * cs(z, e_kev) for z, w in self.elements)
                     for cs in (xraylib.CS_Rayl, xraylib.CS_Compt, xraylib.CS_Photo))

    def edges(self):
        """(keV just below, keV just above, element, shell) of every
        absorption edge from 5 to 150 keV, where xraylib's photoelectric
        cross section jumps (a little above its EdgeEnergy, on its own grid)."""
        found = set()
        for z, _ in self.elements:
            for shell, code in EDGE_SHELLS:
                try:
                    e = xraylib.EdgeEnergy(z, code)
                except ValueError:
                    continue
                if E_FIRST_KEV < e < E_LAST_KEV:
                    found.add(edge_jump(z, e) + (xraylib.AtomicNumberToSymbol(z), shell))
        return sorted(found)


def edge_jump(z, e):
    """The two sides of the photoelectric jump of element z near e keV, by
    bisection to adjacent doubles."""
    lo, hi = e - EDGE_WINDOW_KEV, e + EDGE_WINDOW_KEV
    below, above = xraylib.CS_Photo(z, lo), xraylib.CS_Photo(z, hi)
    if not above > 1.05 * below:
        raise SystemExit("element %d: no photoelectric jump within %g keV of %g keV" % (z, EDGE_WINDOW_KEV, e))
    middle = math.sqrt(below * above)
    while True:
        mid = 0.5 * (lo + hi)
        if mid <= lo or mid >= hi:
            return lo, hi
        if xraylib.CS_Photo(z, mid) > middle:
            hi = mid
        else:
            lo = mid


def scene_materials():
    tissue = nist(TISSUE)
    if tissue[1] != TISSUE_DENSITY:
        raise SystemExit("xraylib's %r has density %r, expected %r" % (TISSUE, tissue[1], TISSUE_DENSITY))
    return (
        SceneMaterial("SoftTissue.dat", "ICRU soft tissue (four-component)", TISSUE, *tissue),
        SceneMaterial("Water.dat", "water", "Water, Liquid", *nist("Water, Liquid")),
        SceneMaterial("PMMA.dat", "PMMA", "Polymethyl Methacralate (Lucite, Perspex)",
                      *nist("Polymethyl Methacralate (Lucite, Perspex)")),
        SceneMaterial("Adipose.dat", "adipose tissue", "Adipose Tissue (ICRP)", *nist("Adipose Tissue (ICRP)")),
        SceneMaterial("Lung.dat", "lung", "Lung (ICRP)", *nist("Lung (ICRP)")),
        SceneMaterial("CompactBone.dat", "compact (cortical) bone", "Bone, Compact (ICRU)",
                      *nist("Bone, Compact (ICRU)")),
        SceneMaterial("Aluminum.dat", "aluminium", "Z = 13", ((13, 1.0),), 2.699),
        SceneMaterial("Air.dat", "dry air", "Air, Dry (near sea level)", *nist("Air, Dry (near sea level)")),
        SceneMaterial("IodineBlood.dat", "blood with %g mg iodine per ml" % IODINE_MG_PER_ML,
                      "Blood (ICRP) + iodine", *with_iodine("Blood (ICRP)", IODINE_MG_PER_ML)),
    )


def place_scene_rows(material):
    """(keV, coefficients) rows: between edges as the tissue's are placed, on
    the scene lattice from 5 keV; at each edge, two rows."""
    edges = material.edges()
    # Each segment from the upper side of one edge to the lower side of the next.
    cuts = [(E_FIRST_KEV, E_FIRST_KEV)] + [(lo, hi) for lo, hi, _, _ in edges] + [(E_LAST_KEV, E_LAST_KEV)]
    steps = int(round((E_LAST_KEV - E_FIRST_KEV) / SCENE_LATTICE_KEV))
    inner = [E_FIRST_KEV + SCENE_LATTICE_KEV * i for i in range(steps + 1)]
    rows = []
    for (_, a), (b, _) in zip(cuts, cuts[1:]):
        lattice = [a] + [e for e in inner if a < e < b] + [b]
        values = [material.mu(e) for e in lattice]
        picked = place_rows(lattice, values, material.mu, SCENE_E_TOLERANCE, SCENE_PROBE_KEV, material.file + ": ")
        rows += [(lattice[i], values[i]) for i in picked]
    return rows


def scene_accuracy(material, rows):
    """Worst relative error of the rows' log-log interpolation, per
    coefficient and of their sum, probed every 0.005 keV away from edges."""
    worst = [0.0, 0.0, 0.0, 0.0]
    energies = [e for e, _ in rows]
    e = E_FIRST_KEV
    while e < E_LAST_KEV:
        k = max(1, min(len(rows) - 1, bisect.bisect_right(energies, e)))
        (ea, ma), (eb, mb) = rows[k - 1], rows[k]
        if ea < e < eb:
            got, ref = loglog(e, ea, eb, ma, mb), material.mu(e)
            for i in range(3):
                worst[i] = max(worst[i], abs(got[i] / ref[i] - 1))
            worst[3] = max(worst[3], abs(sum(got) / sum(ref) - 1))
        e += E_PROBE_KEV / 10
    return worst


def generate_scene_materials(outdir, report=None):
    folder = os.path.join(outdir, SCENE_FOLDER)
    os.makedirs(folder, exist_ok=True)
    for material in scene_materials():
        rows = place_scene_rows(material)
        ref = Reference(weights=material.weights)
        grid = place_momentum_grid(ref)
        cdf, s = momentum_table(grid, material.weights)
        write_rows(os.path.join(folder, material.file), table_rows(rows, grid, cdf, s))
        if report:
            w = scene_accuracy(material, rows)
            es, ex, first = momentum_accuracy(grid, cdf, s, ref)
            edges = ", ".join("%s %s %.4f keV" % (el, sh, hi) for _, hi, el, sh in material.edges()) or "none"
            report("%s: %s (%s), %.6g g/cm3; %d energy rows; edges: %s\n"
                   % (material.file, material.name, material.source, material.density, len(rows), edges))
            report("  worst log-log error every 0.005 keV: coherent %.4f%%, incoherent %.4f%%, photoelectric %.4f%%,"
                   " total %.4f%%\n" % tuple(100 * v for v in w))
            report("  momentum: linear S(x) %.3f%%, inverse cumulative form factor %.3f%% (x >= %g)\n"
                   % (100 * es, 100 * ex, grid[1]))


# --------------------------------------------------------------------- output

def write_rows(path, rows):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for row in rows:
            out.write(", ".join(row) + "\n")


def table_rows(energy_rows, grid, cdf, s):
    """The lines of a tissue-like file: the header, (keV, coefficients) rows
    in MeV and cm-1, then the momentum rows."""
    rows = [["%d" % len(energy_rows), "%d" % N_MOMENTUM]]
    for e, mu in energy_rows:
        rows.append([ENERGY_FMT % (e / 1000)] + [VALUE_FMT % v for v in mu])
    for x, c, v in zip(grid, cdf, s):
        rows.append([ENERGY_FMT % x, VALUE_FMT % c, VALUE_FMT % v])
    return rows


def metal_rows(z, density):
    # Each bin at its own energy: the W K edge (69.525 keV) lies between two bins.
    return [[ENERGY_FMT % (0.5 * i), VALUE_FMT % (xraylib.CS_Total(z, 0.5 * i) * density)] for i in range(1, 301)]


def generate(outdir, report=None):
    """Writes the four files into outdir; `report(text)` receives a summary."""
    check_composition()
    energies = place_energy_rows()
    ref = Reference()
    grid = place_momentum_grid(ref)
    cdf, s = momentum_table(grid)
    os.makedirs(outdir, exist_ok=True)
    write_rows(os.path.join(outdir, "ICRU.dat"), table_rows([(e, tissue_mu(e)) for e in energies], grid, cdf, s))
    for name, z, density in METALS:
        write_rows(os.path.join(outdir, name), metal_rows(z, density))
    generate_scene_materials(outdir, report)
    if report:
        checks = [0.5 * i for i in range(10, 300)]
        fine = [E_FIRST_KEV + E_PROBE_KEV * i for i in range(int(round((E_LAST_KEV - E_FIRST_KEV) / E_PROBE_KEV)))]
        es, ex, first = momentum_accuracy(grid, cdf, s, ref)
        report("xraylib %s\n" % getattr(xraylib, "__version__", "?"))
        report("tissue rows N = %d (keV): %s\n" % (len(energies), " ".join("%g" % e for e in energies)))
        for label, probes in (("every 0.5 keV, 5-149.5", checks), ("every 0.05 keV, 5-150", fine)):
            w = interpolation_error(energies, probes)
            report("  worst log-log error %s: coherent %.3f%%, incoherent %.3f%%, photoelectric %.3f%%\n"
                   % (label, 100 * w[0], 100 * w[1], 100 * w[2]))
        report("momentum grid (1/A): %s\n" % " ".join("%g" % x for x in grid))
        report("  linear S(x), x >= %g: worst relative error %.3f%%\n" % (grid[1], 100 * es))
        report("  inverse cumulative form factor, x >= %g: worst relative error %.3f%%;"
               " below: worst |dx| %.2g 1/A\n" % (grid[1], 100 * ex, first))
        report("  cumulative form factor at x = %g: %.8E; S there: %.8E\n" % (grid[-1], cdf[-1], s[-1]))


def main(argv):
    if len(argv) > 2:
        sys.stderr.write("usage: %s [OUTDIR]\n" % argv[0])
        return 2
    outdir = argv[1] if len(argv) == 2 else os.path.dirname(os.path.abspath(__file__))
    generate(outdir, sys.stdout.write)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
