#!/usr/bin/env bash
# Prints where the cycles go per photon, without hardware counters: callgrind's
# simulated counts for `quentra-sim run --clock` and for the C yardstick of the
# same batch, side by side, with the ratio, the stack loads and stores (from
# objdump's text of each instruction run) and each one's top functions by
# exclusive instructions. Each program runs at N photons and at 1 photon; the
# difference divided by N - 1 leaves set-up out.
#
# Usage: scripts/per-photon.sh [--kv T] [--inherent T] [--al T] [--cu T]
#          [--photons N] [--top K] [--sim PATH] [--baseline DIR]
# Defaults: 100 kV, 2.5 / 1 / 0 mm, 200000 photons, top 10, build/quentra-sim,
# ../shared/baseline (or $QUENTRA_BASELINE). Under a minute at the defaults.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD
kv=100 inherent=2.5 al=1 cu=0 photons=200000 top=10
sim=build/quentra-sim
baseline=${QUENTRA_BASELINE:-$root/../shared/baseline}
usage() { sed -n '/^# Usage/,/^# \.\.\//s/^# \{0,1\}//p' "$0" >&2; exit 2; }
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "per-photon.sh: $1 needs a value" >&2; usage; }
  case $1 in
    --kv) kv=$2 ;;
    --inherent) inherent=$2 ;;
    --al) al=$2 ;;
    --cu) cu=$2 ;;
    --photons) photons=$2 ;;
    --top) top=$2 ;;
    --sim) sim=$2; [[ $sim == /* ]] || sim=$caller/$sim ;;
    --baseline) baseline=$2; [[ $baseline == /* ]] || baseline=$caller/$baseline ;;
    *) echo "per-photon.sh: unknown option $1" >&2; usage ;;
  esac
  shift 2
done
if ! [[ $photons =~ ^[0-9]+$ ]] || [ "$photons" -lt 2 ]; then
  echo "per-photon.sh: --photons must be a whole number of at least 2, not '$photons'" >&2; exit 2
fi
[[ $top =~ ^[0-9]+$ ]] || { echo "per-photon.sh: --top must be a whole number, not '$top'" >&2; exit 2; }
for tool in valgrind callgrind_annotate cc objdump; do
  command -v "$tool" >/dev/null || { echo "per-photon.sh: $tool not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -x "$sim" ] || { echo "per-photon.sh: no executable $sim; build first (scripts/build.sh) or pass --sim" >&2; exit 1; }
[ -f "$baseline/baseline.c" ] || { echo "per-photon.sh: no yardstick at $baseline/baseline.c; pass --baseline DIR or set QUENTRA_BASELINE" >&2; exit 1; }
[ -f data/ICRU.dat ] || { echo "per-photon.sh: no data/ICRU.dat under $root" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/per-photon.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Built as compare.sh builds it, so both measure the same program.
yard=$work/yardstick
cc -O2 -ffp-contract=off -o "$yard" "$baseline/baseline.c" -lm

settings=(--data "$root/data" --clock 12:34:56 --kv "$kv" --inherent "$inherent" --al "$al" --cu "$cu")
measure() {  # NAME EXE PHOTONS
  valgrind --tool=callgrind --branch-sim=yes --cache-sim=yes --dump-instr=yes --callgrind-out-file="$work/$1.$3.out" \
    "$2" run "${settings[@]}" --photons "$3" >"$work/$1.$3.txt" 2>"$work/$1.$3.log" ||
    { echo "per-photon.sh: $1 failed under valgrind:" >&2; tail -5 "$work/$1.$3.log" >&2; exit 1; }
}
echo "callgrind at $photons and at 1 photon, $kv kV, $inherent / $al / $cu mm, clock 12:34:56 ..." >&2
# Two at a time: the machine is shared.
measure sim "$sim" 1 & a=$!
measure yard "$yard" 1 & b=$!
wait "$a"; wait "$b"
measure sim "$sim" "$photons" & a=$!
measure yard "$yard" "$photons" & b=$!
wait "$a"; wait "$b"
cmp -s <(head -5 "$work/sim.$photons.txt") <(head -5 "$work/yard.$photons.txt") ||
  echo "warning: the two programs' counters differ; they did not run the same batch" >&2

for name in sim yard; do
  for n in 1 "$photons"; do
    callgrind_annotate --inclusive=no --threshold=100 "$work/$name.$n.out" >"$work/$name.$n.annotate"
  done
done

python3 - "$work" "$photons" "$top" <<'PY'
import re, subprocess, sys
work, n, top = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def totals(path):
    events = summary = None
    for line in open(path):
        if line.startswith("events:"): events = line.split()[1:]
        elif line.startswith(("summary:", "totals:")): summary = [int(v) for v in line.split()[1:]]
    if events is None or summary is None: sys.exit(f"per-photon.sh: no totals in {path}")
    t = dict(zip(events, summary + [0] * (len(events) - len(summary))))
    t["LLm"] = t.get("ILmr", 0) + t.get("DLmr", 0) + t.get("DLmw", 0)
    return t

def functions(path):
    # Lines of callgrind_annotate: "1,234 (12.3%)  file:function [object]", the Ir column first.
    out, started = {}, False
    for line in open(path):
        if re.match(r"\s*Ir\b.*file:function", line): started = True; continue
        m = re.match(r"\s*([\d,]+)\s+(?:\([\d.]+%\)\s+)?(?:\S+\s+)*?(\S*:.*?)\s*$", line) if started else None
        if m:
            name = m.group(2).split(":", 1)[1]
            name = re.sub(r"\s+\[[^\]]*\]$", "", name)
            out[name] = out.get(name, 0) + int(m.group(1).replace(",", ""))
    return out

rows = [("instructions (Ir)", "Ir"), ("conditional branches (Bc)", "Bc"),
        ("mispredicted conditional (Bcm)", "Bcm"), ("L1 data read misses (D1mr)", "D1mr"),
        ("data reads (Dr)", "Dr"), ("data writes (Dw)", "Dw"), ("LL misses (ILmr+DLmr+DLmw)", "LLm")]
per = {}
for name in ("sim", "yard"):
    big, one = totals(f"{work}/{name}.{n}.out"), totals(f"{work}/{name}.1.out")
    per[name] = {k: (big[k] - one[k]) / (n - 1) for _, k in rows}
# Stack traffic: each instruction's count joined with objdump's text of it. A memory operand based on
# %rsp counts as a load, or as a store when it is the destination (the last operand); push and call
# store, pop and ret load. Both programs are built without a frame pointer, so %rbp holds any pointer
# and its operands are not counted: spills and stack arrays go through %rsp.
def instruction_counts(path):
    counts, names, ob, addr, skip, npos = {}, {}, None, 0, False, 1
    for line in open(path):
        c = line[0]
        if line.startswith("positions:"): npos = len(line.split()) - 1
        elif c in "0123456789+-*":
            pos, *costs = line.split()
            costs = costs[npos - 1:]
            if pos.startswith("0x"): addr = int(pos, 16)
            elif pos[0] in "+-": addr += int(pos)
            if skip: skip = False; continue
            if costs and ob: counts[(ob, addr)] = counts.get((ob, addr), 0) + int(costs[0])
        elif line.startswith(("ob=", "cob=")):  # an object's name is given once, at its first mention
            key, _, value = line.rstrip("\n").partition("=")
            m = re.match(r"\((\d+)\)\s*(.*)", value)
            if m and m.group(2): names[m.group(1)] = m.group(2)
            if key == "ob": ob = names.get(m.group(1)) if m else value.strip()
        elif line.startswith("calls="): skip = True
    return counts

stack_re = re.compile(r"(?:-?0x[0-9a-f]+)?\(%rsp(?:,[^)]*)?\)")
kinds = {}
def stack_kind(obj):
    if obj not in kinds:
        table = {}
        try:
            text = subprocess.run(["objdump", "-d", "--no-show-raw-insn", obj], capture_output=True, text=True).stdout
        except OSError:
            text = ""
        for line in text.splitlines():
            m = re.match(r"\s*([0-9a-f]+):\s+(\S+)\s*(.*)", line)
            if not m: continue
            op, args = m.group(2), m.group(3).split("#")[0].strip()
            load = store = 0
            if op.startswith("push") or op.startswith("call"): store = 1
            elif op.startswith("pop") or op.startswith("ret"): load = 1
            elif not op.startswith(("lea", "nop")) and stack_re.search(args):
                operands = re.split(r",(?![^(]*\))", args)
                compare = op.startswith(("cmp", "test", "ucomis", "comis", "vucomis", "vcomis", "bt"))
                if stack_re.fullmatch(operands[-1].strip()) and len(operands) > 1 and not compare:
                    store = 1
                    if not op.startswith("mov"): load = 1  # read-modify-write
                else: load = 1
            table[int(m.group(1), 16)] = (load, store)
        kinds[obj] = table
    return kinds[obj]

def stack_traffic(path):
    loads = stores = found = everything = 0
    for (obj, addr), count in instruction_counts(path).items():
        k = stack_kind(obj).get(addr)
        everything += count
        if k: loads += k[0] * count; stores += k[1] * count; found += count
    if found < 0.99 * everything:
        print(f"warning: objdump knew only {100 * found / everything:.1f} % of the instructions run in {path}",
              file=sys.stderr)
    return loads, stores

for name in ("sim", "yard"):
    (bl, bs), (ol, os_) = stack_traffic(f"{work}/{name}.{n}.out"), stack_traffic(f"{work}/{name}.1.out")
    per[name]["stack loads"] = (bl - ol) / (n - 1)
    per[name]["stack stores"] = (bs - os_) / (n - 1)
rows += [("stack loads (rsp operands)", "stack loads"), ("stack stores (rsp operands)", "stack stores")]

print(f"per photon ({n} photons minus 1, divided by {n - 1})")
print(f"{'':32} {'quentra-sim':>12} {'yardstick':>12} {'ratio':>7}")
for label, k in rows:
    s, y = per["sim"][k], per["yard"][k]
    ratio = f"{s / y:7.3f}" if y else "      -"
    print(f"{label:32} {s:12.2f} {y:12.2f} {ratio}")

for name, title in (("sim", "quentra-sim"), ("yard", "yardstick")):
    big, one = functions(f"{work}/{name}.{n}.annotate"), functions(f"{work}/{name}.1.annotate")
    diff = sorted(((v - one.get(f, 0)) / (n - 1), f) for f, v in big.items())
    diff.reverse()
    total = per[name]["Ir"]
    print(f"\n{title}: top {top} functions by exclusive Ir per photon")
    for ir, f in diff[:top]:
        share = 100 * ir / total if total else 0
        print(f"{ir:10.2f} {share:5.1f}%  {f[:110]}")
PY
