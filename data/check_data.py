#!/usr/bin/python3
"""Checks the shipped data files.

Usage: /usr/bin/python3 check_data.py [DATADIR]   (DATADIR: this folder)

  1. the files keep the layout the program's reader and physics rely on;
  2. regenerating them with generate_data.py gives the same numbers
     (relative difference at most 1e-7);
  3. the program's log-log interpolation of the tissue table stays within 1 %
     of xraylib every 0.5 keV from 5 to 149.5 keV;
  4. the scene materials' tables (materials/) keep their layout, regenerate
     to the same numbers, and their log-log interpolation stays within
     0.02 % of xraylib every 0.05 keV from 5 to 150 keV, edges apart.

Exit 0 if all pass, 1 if any fails, 77 (skipped) if xraylib cannot be
imported and the layout is sound (a broken layout fails even then).
"""
import math
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True   # keep the data folder free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
FILES = ("ICRU.dat", "Tungsten.dat", "Aluminum.dat", "Copper.dat")
METAL_FILES = FILES[1:]
TISSUE = "Tissue, Soft (ICRU four-component)"
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([Ee][+-]?\d+)?\Z")
SAME = 1e-7
INTERPOLATION_LIMIT = 0.01
MOMENTUM_POINTS = 45
SCENE_FOLDER = "materials"
SCENE_FILES = ("SoftTissue.dat", "Water.dat", "PMMA.dat", "Adipose.dat", "Lung.dat", "CompactBone.dat",
               "Aluminum.dat", "Air.dat", "IodineBlood.dat")
SCENE_LIMIT = 0.0002 * 1.01   # the generator's tolerance, and the printed digits' rounding


class LayoutError(Exception):
    pass


def read_table(path):
    """Lines of numbers, each line split at ", "; LayoutError on anything else."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise LayoutError("%s: cannot be read: %s" % (path, e.strerror))
    if any(b > 127 for b in raw):
        raise LayoutError("%s: not plain ASCII" % path)
    text = raw.decode("ascii")
    if "\r" in text:
        raise LayoutError("%s: has carriage returns; lines must end in '\\n' alone" % path)
    if not text.endswith("\n"):
        raise LayoutError("%s: the last line does not end in '\\n'" % path)
    rows = []
    for n, line in enumerate(text[:-1].split("\n"), 1):
        values = []
        for field in line.split(", "):
            if not NUMBER.match(field):
                raise LayoutError("%s:%d: %r is not a number in decimal notation" % (path, n, field))
            v = float(field)
            if not math.isfinite(v):
                raise LayoutError("%s:%d: %r is out of range" % (path, n, field))
            values.append(v)
        rows.append(values)
    return rows


def shape_problems(path, rows, widths):
    """`widths`: the number of values expected on each line."""
    if len(rows) != len(widths):
        return ["%s: %d lines, expected %d" % (path, len(rows), len(widths))]
    return ["%s:%d: %d numbers, expected %d" % (path, n, len(r), w)
            for n, (r, w) in enumerate(zip(rows, widths), 1) if len(r) != w]


def tissue_problems(path, rows):
    if not rows or len(rows[0]) != 2:
        return ["%s:1: the header must be 2 numbers (rows, momentum points)" % path]
    n, points = rows[0]
    if n != int(n) or not 2 <= n <= 37:
        return ["%s:1: the row count %r is not a whole number from 2 to 37" % (path, n)]
    n = int(n)
    problems = [] if points == MOMENTUM_POINTS else ["%s:1: second header number %r, expected 45" % (path, points)]
    problems += shape_problems(path, rows, [2] + [4] * n + [3] * MOMENTUM_POINTS)
    if problems:
        return problems
    energy = rows[1:n + 1]
    for i, r in enumerate(energy):
        line = i + 2
        if any(v <= 0 for v in r):
            problems.append("%s:%d: energies and coefficients must be above 0: %r" % (path, line, r))
        if i and not r[0] > energy[i - 1][0]:
            problems.append("%s:%d: energy %r MeV does not rise above the row before" % (path, line, r[0]))
    if not 1000 * energy[0][0] <= 5:
        problems.append("%s:2: the first energy %r MeV is above 5 keV" % (path, energy[0][0]))
    if not 1000 * energy[-1][0] > 149.5:
        problems.append("%s:%d: the last energy %r MeV is not above 149.5 keV" % (path, n + 1, energy[-1][0]))

    momentum = rows[n + 1:]
    first_line = n + 2
    for col, name in ((0, "x"), (1, "the cumulative form factor"), (2, "S(x)")):
        if momentum[0][col] != 0:
            problems.append("%s:%d: %s must start at 0" % (path, first_line, name))
        if not momentum[-1][col] > 0:
            problems.append("%s:%d: %s must end above 0" % (path, first_line + MOMENTUM_POINTS - 1, name))
        for i in range(1, MOMENTUM_POINTS):
            a, b = momentum[i - 1][col], momentum[i][col]
            if (b <= a) if col == 0 else (b < a):
                problems.append("%s:%d: %s %s from %r to %r" % (
                    path, first_line + i, name, "does not rise" if col == 0 else "falls", a, b))
    if not momentum[-1][0] >= 10:
        problems.append("%s:%d: the last x, %r, is below 10" % (path, first_line + MOMENTUM_POINTS - 1, momentum[-1][0]))
    return problems


def metal_problems(path, rows):
    problems = shape_problems(path, rows, [2] * 300)
    if problems:
        return problems
    for i, (e, mu) in enumerate(rows, 1):
        if abs(e - 0.5 * i) > 1e-9:
            problems.append("%s:%d: energy %r keV, expected %g" % (path, i, e, 0.5 * i))
        if not mu > 0:
            problems.append("%s:%d: attenuation coefficient %r is not above 0" % (path, i, mu))
    return problems


def layout_problems(datadir):
    """Returns (tables by file name, problems)."""
    tables, problems = {}, []
    for name in FILES:
        path = os.path.join(datadir, name)
        try:
            tables[name] = read_table(path)
        except LayoutError as e:
            problems.append(str(e))
            continue
        check = tissue_problems if name == "ICRU.dat" else metal_problems
        problems += check(path, tables[name])
    for key in scene_keys():
        path = os.path.join(datadir, key)
        try:
            tables[key] = read_table(path)
        except LayoutError as e:
            problems.append(str(e))
            continue
        problems += scene_problems(path, tables[key])
    return tables, problems


def scene_keys():
    """The scene tables' paths under the data folder, as the tables are keyed."""
    return tuple(SCENE_FOLDER + "/" + name for name in SCENE_FILES)


def scene_problems(path, rows):
    """A scene material's table: as the tissue's, with up to 200 energy rows,
    and two rows of the same energy at an absorption edge."""
    if not rows or len(rows[0]) != 2:
        return ["%s:1: the header must be 2 numbers (rows, momentum points)" % path]
    n, points = rows[0]
    if n != int(n) or not 2 <= n <= 200 or points != MOMENTUM_POINTS:
        return ["%s:1: the header %r is not a row count from 2 to 200 and 45" % (path, rows[0])]
    n = int(n)
    problems = shape_problems(path, rows, [2] + [4] * n + [3] * MOMENTUM_POINTS)
    if problems:
        return problems
    energy = rows[1:n + 1]
    for i, r in enumerate(energy):
        if any(v <= 0 for v in r):
            problems.append("%s:%d: energies and coefficients must be above 0: %r" % (path, i + 2, r))
        if i and (r[0] < energy[i - 1][0] or (i > 1 and r[0] == energy[i - 1][0] == energy[i - 2][0])):
            problems.append("%s:%d: energy %r MeV falls, or stands on three rows" % (path, i + 2, r[0]))
    if not (1000 * energy[0][0] <= 5 and 1000 * energy[-1][0] >= 150):
        problems.append("%s: the energies do not span 5 to 150 keV" % path)
    return problems


def scene_accuracy_problems(tables, generate_data, report):
    """Log-log interpolation of each scene table against xraylib's sum, away
    from its edges, every 0.05 keV."""
    problems = []
    materials = {m.file: m for m in generate_data.scene_materials()}
    for name in SCENE_FILES:
        rows = tables[SCENE_FOLDER + "/" + name]
        n = int(rows[0][0])
        table = [[1000 * r[0]] + r[1:] for r in rows[1:n + 1]]
        material, worst = materials[name], (0.0, None)
        for i in range(1, 2900):
            e = 5 + 0.05 * i
            k = next(k for k in range(1, n) if table[k][0] >= e)
            lo, hi = table[k - 1], table[k]
            if not lo[0] < e < hi[0]:
                continue
            f = (math.log(e) - math.log(lo[0])) / (math.log(hi[0]) - math.log(lo[0]))
            got = sum(math.exp(math.log(lo[j]) + (math.log(hi[j]) - math.log(lo[j])) * f) for j in (1, 2, 3))
            err = abs(got / sum(material.mu(e)) - 1)
            worst = max(worst, (err, e))
            if err > SCENE_LIMIT:
                problems.append("%s/%s: attenuation at %g keV %.4f%% from xraylib's" % (SCENE_FOLDER, name, e, 100 * err))
        report("%s/%s: worst attenuation error %.4f%% at %g keV\n" % (SCENE_FOLDER, name, 100 * worst[0], worst[1]))
    return problems


def regeneration_problems(tables, generate):
    """Compares every number with a fresh run of the generator."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        generate(tmp)
        for name in FILES + scene_keys():
            fresh = read_table(os.path.join(tmp, name))
            shipped = tables[name]
            if [len(r) for r in fresh] != [len(r) for r in shipped]:
                problems.append("%s: the layout differs from a fresh run (%d lines there, %d here)"
                                % (name, len(fresh), len(shipped)))
                continue
            differ = [(n, a, b) for n, (ra, rb) in enumerate(zip(shipped, fresh), 1)
                      for a, b in zip(ra, rb) if abs(a - b) > SAME * max(abs(a), abs(b))]
            for n, a, b in differ[:10]:
                problems.append("%s:%d: %r here, %r when regenerated" % (name, n, a, b))
            if len(differ) > 10:
                problems.append("%s: %d more numbers differ" % (name, len(differ) - 10))
    return problems


def program_interpolation(table, e):
    """The program's tissue lookup: rows 1..N of (energy keV, coherent, incoherent, photoelectric)."""
    n = len(table) - 1
    T4 = [None] + [r[0] for r in table[1:]]
    k = 2
    while k < n and e >= T4[k]:
        k += 1
    f = (math.log(e) - math.log(T4[k - 1])) / (math.log(T4[k]) - math.log(T4[k - 1]))
    return [math.exp(math.log(table[k - 1][j]) + (math.log(table[k][j]) - math.log(table[k - 1][j])) * f)
            for j in (1, 2, 3)]


def interpolation_problems(icru_rows, xraylib, report):
    n = int(icru_rows[0][0])
    # Index 0 unused, as in the program; energies in keV as the reader stores them.
    table = [None] + [[1000 * r[0]] + r[1:] for r in icru_rows[1:n + 1]]
    names = ("coherent", "incoherent", "photoelectric")
    functions = (xraylib.CS_Rayl_CP, xraylib.CS_Compt_CP, xraylib.CS_Photo_CP)
    worst = [(0.0, None)] * 3
    problems = []
    for i in range(10, 300):
        e = 0.5 * i
        for j, value in enumerate(program_interpolation(table, e)):
            reference = functions[j](TISSUE, e)
            err = abs(value / reference - 1)
            worst[j] = max(worst[j], (err, e))
            if err > INTERPOLATION_LIMIT:
                problems.append("ICRU.dat: %s at %g keV: %.6g interpolated, %.6g from xraylib (%.2f%%)"
                                % (names[j], e, value, reference, 100 * err))
    for name, (err, e) in zip(names, worst):
        report("worst interpolation error, %s: %.3f%% at %g keV\n" % (name, 100 * err, e))
    return problems


def main(argv):
    datadir = argv[1] if len(argv) > 1 else HERE
    tables, problems = layout_problems(datadir)
    try:
        import xraylib
    except ImportError as e:
        if problems:
            sys.stderr.write("".join("FAIL " + p + "\n" for p in problems))
            return 1
        print("SKIP: xraylib cannot be imported (%s); only the layout was checked" % e)
        return 77
    sys.path.insert(0, HERE)
    import generate_data
    layout_ok = not problems
    if len(tables) == len(FILES) + len(SCENE_FILES):   # every file parsed: compare what is there
        problems += regeneration_problems(tables, generate_data.generate)
    if layout_ok:
        problems += interpolation_problems(tables["ICRU.dat"], xraylib, sys.stdout.write)
        problems += scene_accuracy_problems(tables, generate_data, sys.stdout.write)
    if problems:
        sys.stderr.write("".join("FAIL " + p + "\n" for p in problems))
        return 1
    print("data files OK: layout, regeneration, interpolation within 1% (tissue) and 0.02% (scene materials)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
