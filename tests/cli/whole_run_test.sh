#!/usr/bin/env bash
# The stored whole run: the same clock and settings give the same tallies,
# histogram, exit spectrum and tracks, bit for bit, on every x86-64 machine.
#
# Usage: whole_run_test.sh SIM STORED KEEP
#   STORED  the stored summary (tests/cli/golden/whole_run.txt); the digests of
#           each photon's track lines are beside it, in whole_run_tracks.txt
#   KEEP    a folder in the build tree for the new run
# The run's outputs are summed up by whole_run.py as STORED is, in KEEP, and
# compared: a difference names every tally, the first photon and its first
# line, and the first histogram and exit-spectrum cells that differ, and the
# new run's files stay in KEEP. With QUENTRA_UPDATE_GOLDEN=1 the new summary
# is stored instead: only when a change of the draws is meant.
set -uo pipefail
export LC_ALL=C
sim=$1
stored=$2
keep=$3
stored_tracks=$(dirname "$stored")/whole_run_tracks.txt
summarizer=$(dirname "$0")/whole_run.py
source "$(dirname "$0")/check_lib.sh"

settings=(--photons 20000 --clock 12:34:56)
command="run ${settings[*]} --tracks tracks.csv --histogram histogram.csv --exit-spectrum exit_spectrum.csv"

# run DIR [VAR=VALUE...]: the whole run, with its outputs in DIR, summed up there.
run() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  env "$@" "$sim" run "${settings[@]}" --tracks "$dir/tracks.csv" --histogram "$dir/histogram.csv" \
    --exit-spectrum "$dir/exit_spectrum.csv" >"$dir/out" 2>"$dir/err"
  local status=$?
  [ $status -eq 0 ] || { echo "quentra-sim $command exited $status:"; cat "$dir/err"; }
  python3 "$summarizer" summarize "$dir" "$command" && [ $status -eq 0 ]
}

compare() { python3 "$summarizer" compare "$1" "$stored_tracks" "$2"; }

run "$keep"
check "whole run exits 0 and is summed up" [ $? -eq 0 ]

if [ "${QUENTRA_UPDATE_GOLDEN:-}" = 1 ]; then
  mkdir -p "$(dirname "$stored")"
  cp "$keep/whole_run.txt" "$stored.part" && cp "$keep/whole_run_tracks.txt" "$stored_tracks.part" &&
    mv "$stored.part" "$stored" && mv "$stored_tracks.part" "$stored_tracks"
  echo "stored the new whole run in $stored and $stored_tracks"
elif compare "$stored" "$keep"; then
  passes=$((passes + 1))
else
  echo "new run: $keep (its tracks.csv, histogram.csv, exit_spectrum.csv, out and summaries)"
  echo "if the change of the draws is meant: QUENTRA_UPDATE_GOLDEN=1 ctest -R quentra_sim_whole_run"
  failures=$((failures + 1))
fi

# The C library's other implementations of its maths (no FMA, no AVX) must
# not change a bit either.
run "$keep/other_maths" GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2,-FMA4,-AVX
check "every output independent of the processor's maths" compare "$stored" "$keep/other_maths"

echo "$passes passed, $failures failed"
if [ "$failures" -eq 0 ]; then
  # Only the summaries are kept from a run that passes.
  rm -rf "$keep/tracks.csv" "$keep/other_maths"
  exit 0
fi
exit 1
