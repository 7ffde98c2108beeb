#!/usr/bin/env bash
# Prints the performance figures: headless throughput (the batch alone and
# the whole quentra-sim process), scaling over threads, memory of a large
# headless run, and, with --window, the live window's figures (about ten
# minutes: 20000 photons at the fast speed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
sim=build/quentra-sim
echo "== CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "== headless batch, 10^6 photons, clock 12:34:56, median of 5"
build/bench/quentra_bench_headless 1000000 5
# QUENTRA_BENCH_CPU=N pins the single-thread comparison to processor N (pick
# an idle one on a shared machine).
pin=()
[ -n "${QUENTRA_BENCH_CPU:-}" ] && pin=(taskset -c "$QUENTRA_BENCH_CPU")
echo "== the fine generator's batch against the program's, 10^6 photons, one thread${pin:+ on CPU $QUENTRA_BENCH_CPU}, alternated, best of 5"
for setting in "100 2.5 1 0" "60 2.5 0 0" "149.5 2.5 1 0.3"; do
  read -r kv inherent al cu <<<"$setting"
  "${pin[@]}" build/bench/quentra_bench_fine 1000000 5 "$kv" "$inherent" "$al" "$cu"
done
echo "== whole quentra-sim run --photons 1000000 process, median of 5"
for setting in "100 2.5 1 0" "60 2.5 0 0" "149.5 2.5 1 0.3"; do
  read -r kv inherent al cu <<<"$setting"
  times=()
  for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$sim" run --photons 1000000 --clock 12:34:56 --kv "$kv" --inherent "$inherent" --al "$al" --cu "$cu" >/dev/null
    times+=("$(echo "$(date +%s.%N) - $start" | bc -l)")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 3p)
  printf '%s kV %s/%s mm Al %s mm Cu: %.3f s, %.0f photons/s\n' "$kv" "$inherent" "$al" "$cu" "$median" \
    "$(echo "1000000 / $median" | bc -l)"
done
# The runs with and without the tally alternate, pinned as above, and each
# keeps its best time: a shared machine's drift between two blocks of runs
# would read as the tally's cost.
echo "== the dose tally's cost: quentra-sim run --seed 1 --photons 2000000 without and with --depth-dose${pin:+ on CPU $QUENTRA_BENCH_CPU}, alternated, best of 7"
dose_csv=$(mktemp)
best_without=inf best_with=inf
for _ in 1 2 3 4 5 6 7; do
  for dose in "" "--depth-dose $dose_csv"; do
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    "${pin[@]}" "$sim" run --seed 1 --photons 2000000 $dose >/dev/null
    took=$(echo "$(date +%s.%N) - $start" | bc -l)
    if [ -z "$dose" ]; then
      best_without=$(printf '%s\n%s\n' "$best_without" "$took" | sort -g | head -1)
    else
      best_with=$(printf '%s\n%s\n' "$best_with" "$took" | sort -g | head -1)
    fi
  done
done
rm -f "$dose_csv"
printf 'without: %.3f s\nwith --depth-dose: %.3f s (%+.1f %%)\n' "$best_without" "$best_with" \
  "$(echo "100 * ($best_with / $best_without - 1)" | bc -l)"
echo "== seeded runs over threads (400000 photons per thread)"
build/bench/quentra_bench_scaling 400000
echo "== peak resident size of quentra-sim run --photons 10000000"
/usr/bin/time -f '%M KiB, %e s' "$sim" run --photons 10000000 --clock 12:34:56 >/dev/null
# Copies of one record under other photon indices: merge reads each whole
# and adds it up, whatever photons it holds.
echo "== peak resident size and time of quentra-sim merge of 1000 records of one photon with a dose tally"
records=$(mktemp -d)
"$sim" run --photons 1 --seed 1 --depth-dose /dev/null --json "$records/one.json" >/dev/null
python3 - "$records" <<'PY'
import sys
text = open(sys.argv[1] + "/one.json").read()
for k in range(1000):
    open(f"{sys.argv[1]}/part{k}.json", "w").write(text.replace('"first": 0,', f'"first": {k},'))
PY
/usr/bin/time -f '%M KiB, %e s' "$sim" merge "$records"/part*.json >/dev/null
rm -rf "$records"
if [ "${1:-}" = "--window" ]; then
  echo "== live window (offscreen)"
  build/bench/quentra_bench_window 200 2000 20000
fi
