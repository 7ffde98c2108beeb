#!/usr/bin/env bash
# The stored whole run: the same clock and settings give the same counters,
# histogram and tracks, bit for bit, on every x86-64 machine.
#
# Usage: whole_run_test.sh SIM STORED KEEP
#   STORED  the stored summary (tests/cli/golden/whole_run.txt)
#   KEEP    a folder in the build tree for the new run
# The run is summed up as STORED is (counters, a digest of all tracks and of
# each block of photons, the first tracks, the histogram) into
# KEEP/whole_run.txt and compared; on a difference the two are diffed and the
# new run's files stay in KEEP. With QUENTRA_UPDATE_GOLDEN=1 the new summary
# is stored instead: only when a change of the draws is meant.
set -uo pipefail
export LC_ALL=C
sim=$1
stored=$2
keep=$3
source "$(dirname "$0")/check_lib.sh"

settings=(--photons 20000 --clock 12:34:56)
photons_per_block=2000
first_rows=40

mkdir -p "$keep"
new="$keep/whole_run.txt"
tracks="$keep/tracks.csv"
rm -f "$new" "$tracks" "$keep/histogram.csv" "$keep/tracks_other_maths.csv"

summary() {
  echo "# quentra-sim run ${settings[*]} --tracks tracks.csv --histogram histogram.csv"
  echo "# Written by tests/cli/whole_run_test.sh; store a new one with"
  echo "#   QUENTRA_UPDATE_GOLDEN=1 ctest -R quentra_sim_whole_run"
  echo "[counters]"
  head -5 "$keep/out"
  echo "[tracks]"
  echo "rows: $(($(wc -l <"$tracks") - 1))"
  echo "sha256 of the file: $(sha256sum "$tracks" | cut -c1-64)"
  awk -F, -v dir="$work" -v size=$photons_per_block 'NR > 1 { print > (dir "/block" int(($1 - 1) / size)) }' "$tracks"
  local b=0
  while [ -f "$work/block$b" ]; do
    echo "sha256 of photons $((b * photons_per_block + 1))-$(((b + 1) * photons_per_block)): $(sha256sum "$work/block$b" | cut -c1-64)"
    b=$((b + 1))
  done
  echo "first $first_rows rows:"
  head -$((first_rows + 1)) "$tracks"
  echo "[histogram]"
  cat "$keep/histogram.csv"
}

"$sim" run "${settings[@]}" --tracks "$tracks" --histogram "$keep/histogram.csv" >"$keep/out" 2>"$keep/err"
check "whole run exits 0" [ $? -eq 0 ]
summary >"$new"

if [ "${QUENTRA_UPDATE_GOLDEN:-}" = 1 ]; then
  mkdir -p "$(dirname "$stored")"
  cp "$new" "$stored"
  echo "stored the new whole run in $stored"
elif cmp -s "$stored" "$new"; then
  passes=$((passes + 1))
else
  echo "FAILED: the whole run differs from the stored one"
  diff -u "$stored" "$new" | head -120
  echo "new run: $new (its tracks: $tracks, histogram: $keep/histogram.csv)"
  echo "if the change of the draws is meant: QUENTRA_UPDATE_GOLDEN=1 ctest -R quentra_sim_whole_run"
  failures=$((failures + 1))
fi

# The C library's other implementations of its maths (no FMA, no AVX) must
# not change a bit either.
GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2,-FMA4,-AVX "$sim" run "${settings[@]}" \
  --tracks "$keep/tracks_other_maths.csv" >/dev/null
check "tracks independent of the processor's maths" cmp -s "$tracks" "$keep/tracks_other_maths.csv"

echo "$passes passed, $failures failed"
if [ "$failures" -eq 0 ]; then
  # Only the summary is kept from a run that passes.
  rm -f "$tracks" "$keep/tracks_other_maths.csv"
  exit 0
fi
exit 1
