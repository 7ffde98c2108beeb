#!/usr/bin/env bash
# The stored whole run: the same clock and settings give the same tallies,
# histogram, exit spectrum and tracks, bit for bit, on every x86-64 machine.
#
# Usage: whole_run_test.sh SIM STORED KEEP [--planted]
#   STORED  the stored summary (tests/cli/golden/whole_run.txt); the digests of
#           each photon's track lines are beside it, in whole_run_tracks.txt
#   KEEP    a folder in the build tree for the new run
# The run's outputs are summed up by whole_run.py as STORED is, in KEEP, and
# compared: a difference names every tally, the first photon and its first
# line, and the first histogram and exit-spectrum cells that differ, and the
# new run's files stay in KEEP. With QUENTRA_UPDATE_GOLDEN=1 the new summary
# is stored instead: only when a change of the draws is meant.
# With --planted the comparison itself is checked instead: single numbers of
# a track, of the exit spectrum and of a tally are altered, and it must fail
# naming each.
set -uo pipefail
export LC_ALL=C
sim=$1
stored=$2
keep=$3
mode=${4:-}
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

# planted NAME SUMMARY EXPECTED...: comparing $work/run (summed up again) with
# the stored summary SUMMARY must fail and print every EXPECTED line.
planted() {
  local name=$1 summary=$2 expected missing=()
  shift 2
  python3 "$summarizer" summarize "$work/run" "$command"
  compare "$summary" "$work/run" >"$work/report"
  local status=$?
  for expected in "$@"; do
    grep -qxF -- "$expected" "$work/report" || missing+=("$expected")
  done
  if [ $status -eq 1 ] && [ ${#missing[@]} -eq 0 ]; then
    passes=$((passes + 1))
  else
    echo "FAILED: planted $name: the comparison exited $status; lines it did not print:"
    printf '  %s\n' "${missing[@]}"
    echo "what it printed:"
    cat "$work/report"
    failures=$((failures + 1))
  fi
}

# alter_track FILE LINE: LINE of the tracks FILE with the last digit of its x changed.
alter_track() {
  awk -F, -v OFS=, -v line="$2" 'NR == line {
      last = substr($3, length($3)); $3 = substr($3, 1, length($3) - 1) (last == "1" ? "2" : "1") }
    { print }' "$1" >"$1.altered" && mv "$1.altered" "$1"
}

# planted_track NAME LINE: alters LINE of the new tracks and expects that
# photon and line named, the new line shown beside the stored one (its text
# within the first rows, else its digest).
planted_track() {
  local name=$1 line=$2 tracks=$work/run/tracks.csv photon index lines new stored_side
  cp "$work/tracks.csv" "$tracks"
  alter_track "$tracks" "$line"
  photon=$(awk -F, -v line="$line" 'NR == line { print $1 }' "$tracks")
  index=$(awk -F, -v line="$line" -v p="$photon" 'NR <= line && $1 == p { n++ } END { print n }' "$tracks")
  lines=$(awk -F, -v p="$photon" '$1 == p { n++ } END { print n }' "$tracks")
  new=$(sed -n "${line}p" "$tracks")
  if [ "$line" -le 41 ]; then
    stored_side="$(sed -n "${line}p" "$work/tracks.csv")"
  else
    stored_side="digest $(sed -n "${photon}p" "$stored_tracks" | cut -d' ' -f"$index"),"
    stored_side+=" new $(printf %s "$new" | sha256sum | cut -c1-6) (only the first 40 rows are stored whole)"
  fi
  planted "$name" "$stored" \
    "tracks: photon $photon is the first that differs, at its line $index ($lines lines new, $lines stored; photons that differ: 1)" \
    "  new    (tracks.csv line $line): $new" "  stored (tracks.csv line $line): $stored_side"
  cp "$work/tracks.csv" "$tracks"
}

if [ "$mode" = --planted ]; then
  run "$work/run"
  check "the run for the planted faults exits 0" [ $? -eq 0 ]
  # The faults are planted in files that match, so each is the only difference.
  if ! compare "$stored" "$work/run"; then
    echo "FAILED: the run differs from the stored one already (see quentra_sim_whole_run)"
    exit 1
  fi
  cp "$work/run/tracks.csv" "$work/tracks.csv"

  planted_track "a number of a late photon's track" 60001
  planted_track "a number of a photon in the stored first rows" 6

  # A photon that loses its last line: the stored line is there, the new not.
  cp "$work/tracks.csv" "$work/run/tracks.csv"
  photon=$(awk -F, 'NR == 50001 { print $1 }' "$work/tracks.csv")
  last=$(awk -F, -v p="$photon" '$1 == p { n = NR } END { print n }' "$work/tracks.csv")
  lines=$(awk -F, -v p="$photon" '$1 == p { n++ } END { print n }' "$work/tracks.csv")
  sed -i "${last}d" "$work/run/tracks.csv"
  planted "a photon's last line lost" "$stored" \
    "tracks: photon $photon is the first that differs, at its line $lines ($((lines - 1)) lines new, $lines stored; photons that differ: 1)" \
    "  new:    none, the new photon ends after $((lines - 1)) lines"
  cp "$work/tracks.csv" "$work/run/tracks.csv"

  # One cell of the stored exit spectrum, and one stored tally.
  awk -F, -v OFS=, '/^\[exit spectrum\]$/ { in_spectrum = 1 }
    in_spectrum && $1 == 100 { $6 = $6 + 1 } { print }' "$stored" >"$work/spectrum_altered.txt"
  planted "an exit-spectrum cell" "$work/spectrum_altered.txt" \
    "exit spectrum: bin 100 (energy_keV 50.0), multiple: stored $(($(awk -F, '$1 == 100 { print $6 }' \
      "$work/run/exit_spectrum.csv") + 1)), new $(awk -F, '$1 == 100 { print $6 }' "$work/run/exit_spectrum.csv")"
  sed 's/^exit_single_coherent: \(.*\)$/exit_single_coherent: 1\1/' "$stored" >"$work/tally_altered.txt"
  tally=$(sed -n 's/^exit_single_coherent: //p' "$work/run/out")
  planted "a printed tally" "$work/tally_altered.txt" \
    "stdout: exit_single_coherent: stored 1$tally, new $tally"

  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
  exit
fi

run "$keep"
ran=$?
check "whole run exits 0 and is summed up" [ $ran -eq 0 ]

if [ "${QUENTRA_UPDATE_GOLDEN:-}" = 1 ] && [ $ran -ne 0 ]; then
  echo "FAILED: nothing stored, the run did not complete"
  failures=$((failures + 1))
elif [ "${QUENTRA_UPDATE_GOLDEN:-}" = 1 ]; then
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
