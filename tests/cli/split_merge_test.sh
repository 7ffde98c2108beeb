#!/usr/bin/env bash
# Runs split into photon ranges and added up with `quentra-sim merge`: the
# run of 8000 photons on eight threads equals the merge of two halves run on
# other thread counts and of eight ranges of 1000, printed and as JSON;
# results that do not belong together are refused, naming the file.
#
# Usage: split_merge_test.sh SIM DATA
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"
cd "$work"

seed=(--seed 2026)
"$sim" run --photons 8000 "${seed[@]}" --threads 8 --json whole.json >whole.txt
check "the whole run exits 0" [ $? -eq 0 ]
"$sim" run --photons 8000 "${seed[@]}" --json whole1.json >whole1.txt
check "one thread: the JSON of eight" cmp -s whole1.json whole.json
check "one thread: printed as eight" cmp -s whole1.txt whole.txt
"$sim" run --photons 4000 "${seed[@]}" --threads 3 --json half0.json >/dev/null
"$sim" run --photons 4000 "${seed[@]}" --threads 7 --first-photon 4000 --json half4.json >/dev/null
for k in 0 1 2 3 4 5 6 7; do
  "$sim" run --photons 1000 "${seed[@]}" --first-photon ${k}000 --json one$k.json >one$k.txt
done

# Given in any order, the parts add up to the whole, bit for bit: the
# counters, the histogram, every tally (the energy sums too) and the exit
# spectrum, and the settings, seed and photon ranges of the whole run.
"$sim" merge half4.json half0.json --json halves.json >halves.txt
check "two halves: printed as the whole run" cmp -s halves.txt whole.txt
check "two halves: the JSON of the whole run" cmp -s halves.json whole.json
"$sim" merge one7.json one3.json one0.json one5.json one1.json one6.json one2.json one4.json --json ones.json >ones.txt
check "eight ranges: printed as the whole run" cmp -s ones.txt whole.txt
check "eight ranges: the JSON of the whole run" cmp -s ones.json whole.json
check "the stored figures are those printed" python3 - whole.json whole.txt <<'PY'
import json, sys
figures = json.load(open(sys.argv[1]))["figures"]
lines = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert [line.split(": ")[0] for line in lines] == list(figures), "names or order differ"
def text(x, decimals):
    return "undefined" if x is None else f"{x:.{decimals}f}"
counters = ("incident", "transmitted", "photoelectric", "coherent", "incoherent")
for line, (name, f) in zip(lines, figures.items()):
    if name in counters:  # exact, as the window counts them; their errors are in the JSON
        assert line == f"{name}: {f['value']}", (line, f)
        continue
    value, error = line.split(": ")[1].split(" \u00b1 ")
    count = isinstance(f["value"], int)
    decimals = 0 if count else len(value.split(".")[1])
    expected = (str(f["value"]) if count else text(f["value"], decimals), text(f["standard_error"], decimals or 1))
    assert (value, error) == expected, (line, f)
PY
check "one range: merge prints what run printed" bash -c "'$sim' merge one3.json | cmp -s - one3.txt"
check "other photons are other histories" bash -c "! cmp -s one0.txt one1.txt"

# Ranges apart are kept as a list, which the missing range joins.
"$sim" merge one0.json one2.json one3.json --json gaps.json >/dev/null
check "ranges apart: a list of ranges" bash -c "tr -d ' \n' <gaps.json | grep -q '\"photon_ranges\":\[{\"first\":0,\"count\":1000},{\"first\":2000,\"count\":2000}\]'"
"$sim" merge gaps.json one1.json --json four.json >/dev/null
"$sim" merge half0.json --json half0-again.json >/dev/null
check "the missing range joins the ranges into one" cmp -s four.json half0-again.json
check "a result read and written again is the same file" cmp -s half0.json half0-again.json

# An unseeded run takes its seed from the system's entropy, says it when
# asked, and records it: the seed repeats the run, byte for byte.
"$sim" run --photons 1000 --verbose --json entropy1.json >entropy1.txt 2>entropy1.err
"$sim" run --photons 1000 --json entropy2.json >entropy2.txt
check "two unseeded runs differ" bash -c "! cmp -s entropy1.txt entropy2.txt"
entropy_seed=$(sed -n 's/^quentra-sim: seed \([0-9]*\) (from the system.s entropy; --seed repeats the run)$/\1/p' entropy1.err)
check "--verbose names the seed taken" [ -n "$entropy_seed" ]
check "the record holds the seed" grep -q "\"seed\": $entropy_seed,\$" entropy1.json
"$sim" run --photons 1000 --seed "$entropy_seed" --threads 3 --json entropy1-again.json >entropy1-again.txt
check "the recorded seed repeats the run" cmp -s entropy1-again.json entropy1.json
check "the recorded seed repeats what is printed" cmp -s entropy1-again.txt entropy1.txt


# Results that do not belong together, and malformed ones.
edit() {  # edit NAME SED-SCRIPT: one0.json edited into NAME
  sed "$2" one0.json >"$1"
}
"$sim" run --photons 1000 --seed 7 --first-photon 1000 --json seed7.json >/dev/null
"$sim" run --photons 1000 "${seed[@]}" --first-photon 9000 --kv 80 --json kv80.json >/dev/null
"$sim" run --photons 1000 --clock 01:02:03 --json clock.json >/dev/null
cp -r "$data" otherdata
echo >>otherdata/Copper.dat  # the same numbers, other bytes
"$sim" run --photons 1000 "${seed[@]}" --first-photon 9000 --data otherdata --json otherdata.json >/dev/null
edit version.json 's/"version": "[^"]*"/"version": "0.0.1"/'
edit negative.json 's/"left_sides": [0-9][0-9]*/"left_sides": -3/'
edit units.json 's/"incident_energy_units": "[0-9]*"/"incident_energy_units": "12.5"/'
edit short.json '/"histogram": \[/{n;d}'
edit noranges.json '/"photon_ranges": \[/,/\]/d'
edit count.json '/"photon_ranges": \[/,/\]/s/"count": 1000/"count": 999/'
edit generator.json 's/"generator": "[^"]*"/"generator": "dice"/'
edit broken.json '3s/,$//'
# A result of the stream runs that came before photon ranges.
sed -e '/"format": /d' -e 's/"photon_ranges": \[/"streams": [/' -e 's/"version": "[^"]*"/"version": "0.1"/' one0.json >streams.json
echo '{"program": "something else"}' >other.json
echo "1000" >unreadable.json && chmod 000 unreadable.json
refusals=(
  # status | message | merge arguments
  "1|half0.json and one3.json both hold photon 3000|half0.json one3.json"
  "1|one2.json and one2.json both hold photon 2000|one2.json one2.json"
  "1|gaps.json and half0.json both hold photon 0|gaps.json half0.json"
  "1|seed7.json: seed 7 differs from one0.json's 2026|one0.json seed7.json"
  "1|kv80.json: --kv \"80\" differs from one0.json's \"100\"|one0.json kv80.json"
  "1|clock.json: a run of the program's own generator (--clock)|one0.json clock.json"
  "1|clock.json: a run of the program's own generator (--clock)|clock.json clock.json"
  "1|otherdata.json: its data file Copper.dat differs from one0.json's|one0.json otherdata.json"
  "1|version.json: written by quentra-sim 0.0.1, one0.json by|one0.json version.json"
  "1|negative.json: tally.left_sides: wants a whole number from 0 to 9223372036854775807, not -3|negative.json"
  "1|units.json: tally.incident_energy_units: wants decimal digits|units.json"
  "1|short.json: histogram: wants an array of 301 counts|short.json"
  "1|noranges.json: photon_ranges: is missing|noranges.json"
  "1|count.json: photon_ranges: hold 999 photons, not the 1000 of settings.photons|count.json"
  "1|generator.json: generator: wants \"philox4x32-10\" or \"program\", not \"dice\"|generator.json"
  "1|streams.json: a result of quentra-sim 0.1, whose seeded runs took streams of the program's own generator|one0.json streams.json"
  "1|broken.json: not JSON: parse error at line 4, column|broken.json"
  "1|other.json: not a result of quentra-sim run|other.json"
  "1|nowhere.json: cannot be read|one0.json nowhere.json"
  "2|merge wants the --json results of runs to add up|"
  "2|unknown option --threads for merge|one0.json --threads 2"
)
[ "$(id -u)" -eq 0 ] || refusals+=("1|unreadable.json: cannot be read|unreadable.json")
for row in "${refusals[@]}"; do
  IFS='|' read -r status message arguments <<<"$row"
  # shellcheck disable=SC2086
  check "merge $arguments exits $status" status_is "$status" "$sim" merge $arguments --json out.json
  check "merge $arguments says: $message" grep -qF "quentra-sim: $message" "$work/err"
  check "merge $arguments writes nothing" bash -c "[ ! -e out.json ] && [ ! -s '$work/out' ]"
done
"$sim" merge streams.json >/dev/null 2>"$work/err"
check "a stream result alone is refused as one" grep -qF "runs now take photon ranges of the fine generator" "$work/err"
check "a run of the program's generator alone reads back" bash -c "'$sim' merge clock.json >/dev/null"

# The range options of run.
run_refusals=(
  "--first-stream is no more: seeded runs split into photon ranges|--seed 1 --first-stream 3"
  "--first-photon wants a whole number from 0 to 18446744073709551615, not \"-1\"|--seed 1 --first-photon -1"
  "--first-photon 18446744073709551615 with --photons 2 runs past the last photon index|--first-photon 18446744073709551615"
  "--first-photon needs the fine generator|--clock 01:02:03 --first-photon 5"
  "--threads needs the fine generator|--clock 01:02:03 --threads 2"
  "--clock and --seed do not go together|--clock 01:02:03 --seed 4"
  "--histogram ./x.json and --json x.json name the same file|--seed 1 --histogram ./x.json --json x.json"
)
for row in "${run_refusals[@]}"; do
  IFS='|' read -r message arguments <<<"$row"
  # shellcheck disable=SC2086
  check "run $arguments is a usage error" status_is 2 "$sim" run --photons 2 $arguments
  check "run $arguments says: $message" grep -qF -- "$message" "$work/err"
done
check "the last photon itself runs" status_is 0 "$sim" run --photons 2 --seed 1 --first-photon 18446744073709551614 --threads 6

# The geometry: the desktop program's given in full is the run of none
# given, byte for byte; another one's ranges add up to its whole run, and
# never with a run of another geometry, the figure named.
"$sim" run --photons 4000 "${seed[@]}" --field 20x20 --thickness 20 --phantom 30 --fsd 80 --json given.json >given.txt
"$sim" run --photons 4000 "${seed[@]}" --json none.json >none.txt
check "the desktop geometry in full: the JSON of none given" cmp -s given.json none.json
check "the desktop geometry in full: printed as none given" cmp -s given.txt none.txt
other=(--field 10×5 --thickness 12.5 --phantom 40x30 --fsd 100)
"$sim" run --photons 3000 "${seed[@]}" "${other[@]}" --threads 4 --json other.json >other.txt
"$sim" run --photons 1000 "${seed[@]}" "${other[@]}" --json other0.json >/dev/null
"$sim" run --photons 2000 "${seed[@]}" "${other[@]}" --first-photon 1000 --json other1.json >/dev/null
"$sim" merge other1.json other0.json --json others.json >others.txt
check "another geometry: its ranges add up to its whole run" cmp -s others.json other.json
check "another geometry: printed as its whole run" cmp -s others.txt other.txt
check "another geometry: other histories" bash -c "! '$sim' run --photons 3000 --seed 2026 | cmp -s - other.txt"
check "another geometry is recorded" python3 -c "
import json, sys
g = json.load(open('other.json'))['geometry']
assert g == {'field_width_cm': 10, 'field_height_cm': 5, 'focus_surface_distance_cm': 100, 'phantom_width_cm': 40,
             'phantom_height_cm': 30, 'thickness_cm': 12.5}, g"
"$sim" run --photons 1000 "${seed[@]}" --field 10x5 --thickness 12.5 --phantom 40x30 --fsd 100.5 --first-photon 1000 \
  --json otherfsd.json >/dev/null
check "another geometry: refused beside a run of its own" status_is 1 "$sim" merge other0.json otherfsd.json
check "another geometry: the file and the figure named" grep -q \
  "otherfsd.json: geometry focus_surface_distance_cm 100.5 differs from other0.json's 100.0: runs of other geometries do not add up" err

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
