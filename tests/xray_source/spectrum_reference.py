#!/usr/bin/python3
"""Reference values of the tube spectrum, worked out apart from the program.

Usage: /usr/bin/python3 spectrum_reference.py [--check] [DATADIR]
       (DATADIR: the repository's data/ folder)

Reads the attenuation tables of Tungsten.dat, Aluminum.dat and Copper.dat and
evaluates the spectrum model in 40-digit decimal arithmetic (Python's decimal
module; the tangent by its own series), so that neither the order of the
double-precision arithmetic nor the program's exp and tan take part. Prints
spectrum_reference.inc, the table that spectrum_model_test.cpp compares with;
--check compares with the stored file instead (exit 1 on a difference).

The model, for tube voltage V (kV) and filters t_inh + t_Al (cm Al), t_Cu
(cm Cu), over the bins i = 2..N, N = floor(2 V), E = i / 2 keV:
  C = 141766 + 12157 V - 111.046 V^2 + 0.552536 V^3 - 0.000970158 V^4
  P = (sqrt(8.79856 V - 595.149) - 4.55528) / 4.39928 above 70 kV, else 0
  S_i = sum over T = E, E + 0.5, ... <= V of
        exp(-muW_i d) F(E / T) (1 + T / 511),  d = cot(12 Pi / 180) (V^2 - T^2) / (19.3 C)
  F(r) = 0.503 - 0.94597 r + 0.1553 r^2 + 1.1632 r^3 - 0.6818 r^4
  above 70 kV, A = 0.01 P (S_2 + ... + S_N) is shared out over bins 119,
  116, 134 and 138 as 0.5048, 0.2908, 0.162 and 0.0424 of A;
  then S_i exp(-(t_inh + t_Al) muAl_i) exp(-t_Cu muCu_i) / E, normalised to
  a sum of 1; the running sum; each bin over the largest.
Pi is the program's 3.141592, not the full constant.
"""
import decimal
import os
import re
import sys
from decimal import Decimal as D

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
STORED = os.path.join(HERE, "spectrum_reference.inc")
decimal.getcontext().prec = 40

# (V kV, inherent cm Al, added cm Al, cm Cu): at 70 kV with thin filters, so
# that no K line is added and both metals show in the lowest bins; the
# start-up entries at 100 kV; 80.3 kV, off the half-kV grid, with copper.
SETTINGS = (
    (70.0, 0.01, 0.005, 0.0002),
    (100.0, 0.25, 0.1, 0.0),
    (80.3, 0.1, 0.0, 0.05),
)
# Bins reported where they exist (i <= N) and hold a weight that a double
# keeps to full precision; the K-line bins and their neighbours are among them.
CANDIDATE_BINS = (2, 3, 10, 11, 20, 40, 60, 100, 115, 116, 117, 119, 134, 138, 139, 140, 159, 160,
                  199, 200)
SMALLEST = D("1e-250")
# Characteristic percentage: the threshold and a few voltages above it.
PERCENTAGE_VOLTAGES = (70.0, 70.5, 80.0, 100.0, 149.5)

PI = D("3.141592")


def read_mu(path):
    """The second number of each of the first 300 pairs, as written."""
    with open(path, encoding="ascii") as f:
        numbers = [t for t in re.split(r"[,\s]+", f.read()) if t]
    if len(numbers) < 600:
        sys.exit(f"{path}: {len(numbers)} numbers, 600 needed")
    return [D(0)] + [D(numbers[2 * i + 1]) for i in range(300)]


def tan(x):
    """sin / cos by their series; x is small (0.21)."""
    sin, cos = D(0), D(0)
    term, k = x, 1
    while abs(term) > D("1e-60"):
        sin += term
        term = -term * x * x / ((k + 1) * (k + 2))
        k += 2
    term, k = D(1), 0
    while abs(term) > D("1e-60"):
        cos += term
        term = -term * x * x / ((k + 1) * (k + 2))
        k += 2
    return sin / cos


def percentage(V):
    if V <= 70:
        return D(0)
    return ((D("8.79856") * V - D("595.149")).sqrt() - D("4.55528")) / D("4.39928")


def spectrum(V, inherent, al, cu, muW, muAl, muCu):
    # The double values that the program is given, exactly.
    V, inherent, al, cu = D(V), D(inherent), D(al), D(cu)
    n = int((2 * V).to_integral_value(rounding=decimal.ROUND_FLOOR))
    C = D(141766) + D(12157) * V - D("111.046") * V**2 + D("0.552536") * V**3 - D("0.000970158") * V**4
    cot = 1 / tan(12 * PI / 180)
    half = D("0.5")
    S = {}
    for i in range(2, n + 1):
        E = half * i
        total, T = D(0), E
        while T <= V:
            r = E / T
            F = D("0.503") - D("0.94597") * r + D("0.1553") * r**2 + D("1.1632") * r**3 - D("0.6818") * r**4
            d = cot * (V * V - T * T) / (C * D("19.3"))
            total += (-muW[i] * d).exp() * F * (1 + T / 511)
            T += half
        S[i] = total
    if V > 70:
        A = D("0.01") * percentage(V) * sum(S.values())
        for i, share in ((119, "0.5048"), (116, "0.2908"), (134, "0.162"), (138, "0.0424")):
            S[i] += D(share) * A
    for i in S:
        S[i] = S[i] * (-(inherent + al) * muAl[i]).exp() * (-cu * muCu[i]).exp() / (half * i)
    norm = sum(S.values())
    bins = {i: S[i] / norm for i in S}
    cdf, running = {}, D(0)
    for i in sorted(bins):
        running += bins[i]
        cdf[i] = running
    peak = max(bins.values())
    plot = {i: bins[i] / peak for i in bins}
    return n, bins, cdf, plot


def number(x):
    """The double nearest to x, in digits that read back to it."""
    return repr(float(x))


def table(data_dir):
    muW, muAl, muCu = (read_mu(os.path.join(data_dir, f)) for f in ("Tungsten.dat", "Aluminum.dat", "Copper.dat"))
    out = [
        "// Generated by tests/xray_source/spectrum_reference.py from data/Tungsten.dat,",
        "// data/Aluminum.dat and data/Copper.dat in 40-digit decimal arithmetic, apart",
        "// from the program's code and maths; each value is the nearest double.",
        "// Regenerate after a change of the data files:",
        "//   /usr/bin/python3 tests/xray_source/spectrum_reference.py data > tests/xray_source/spectrum_reference.inc",
        "// {V kV, inherent cm Al, added cm Al, cm Cu}, N, {bin, relative, cumulative, plot}...",
        "const ReferenceSpectrum kReferenceSpectra[] = {",
    ]
    for V, inherent, al, cu in SETTINGS:
        n, bins, cdf, plot = spectrum(V, inherent, al, cu, muW, muAl, muCu)
        out.append(f"    {{{{{number(V)}, {number(inherent)}, {number(al)}, {number(cu)}}}, {n}, {{")
        for i in CANDIDATE_BINS:
            if i <= n and bins[i] >= SMALLEST:
                out.append(f"        {{{i}, {number(bins[i])}, {number(cdf[i])}, {number(plot[i])}}},")
        out.append("    }},")
    out.append("};")
    out.append("// {V kV, characteristic percentage}")
    out.append("const ReferencePercentage kReferencePercentages[] = {")
    for V in PERCENTAGE_VOLTAGES:
        out.append(f"    {{{number(V)}, {number(percentage(D(V)))}}},")
    out.append("};")
    return "\n".join(out) + "\n"


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    data_dir = rest[0] if rest else os.path.join(HERE, "..", "..", "data")
    text = table(data_dir)
    if not check:
        sys.stdout.write(text)
        return 0
    with open(STORED, encoding="ascii") as f:
        stored = f.read()
    if stored != text:
        print(f"{STORED} is not what the data files give now; regenerate it:", file=sys.stderr)
        print(f"  /usr/bin/python3 {os.path.abspath(__file__)} {data_dir} > {STORED}", file=sys.stderr)
        return 1
    print("spectrum_reference.inc matches the data files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
