#!/usr/bin/env bash
# What `quentra-sim merge` reads: files of any size, depth and content are
# refused at once by their place or the rule they break, in one printable
# line; every real result, odd photon counts and unseeded runs included, is
# accepted; the data digests are those of the bytes the run loaded; a result
# of the program's generator records its clock, which repeats it.
#
# Usage: merge_input_test.sh SIM DATA
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"
cd "$work"

seed=(--seed 2026)
"$sim" run --photons 1000 "${seed[@]}" --json one0.json >/dev/null
"$sim" run --photons 1000 "${seed[@]}" --first-photon 1000 --json one1.json >/dev/null

# Every result a run writes reads back and merges: odd and small photon
# counts, threads that ran no photon, ranges up to the last photon index,
# unseeded runs, runs of the program's generator.
accepted=(
  "--photons 2.7"
  "--photons 0"
  "--photons 0.5 --seed 3"
  "--photons 15.5 --seed 3 --threads 5 --first-photon 7"
  "--photons 0 --seed 3 --threads 4"
  "--photons 1002 --seed 3 --threads 3 --first-photon 18446744073709550614"
  "--photons 700 --clock 23:59:59"
  "--photons 700"
  "--photons 500 --seed 18446744073709551615 --kv 80 --al 2.5 --cu 0.1 --inherent 1"
  "--photons 300 --kv 30 --al 0"
)
for row in "${accepted[@]}"; do
  # shellcheck disable=SC2086
  "$sim" run $row --json real.json >real.txt
  check "run $row: merge accepts its result" status_is 0 "$sim" merge real.json
  check "run $row: merge prints what run printed" cmp -s "$work/out" real.txt
done

# Fixtures: one0.json edited with Python (`edit NAME STATEMENT`, the record
# as j), or written whole.
edit() {
  python3 - "$1" "$2" <<'EOF'
import json, sys
j = json.load(open("one0.json"))
exec(sys.argv[2])
json.dump(j, open(sys.argv[1], "w"), indent=1)
EOF
}
deep() {  # deep NAME PREFIX DEPTH SUFFIX
  python3 -c "import sys; open(sys.argv[1], 'w').write(sys.argv[2] + '[' * int(sys.argv[3]) + ']' * int(sys.argv[3]) + sys.argv[4])" "$@"
}
deep deep_version.json '{"program":"quentra-sim","version":' 100000 '}'
deep deep_settings.json '{"program":"quentra-sim","version":"1","settings":' 100000 '}'
deep deep_seed.json '{"program":"quentra-sim","version":"1","settings":{},"seed":' 100000 '}'
deep deep_key.json '{"program":"quentra-sim","version":"1","other":' 100000 '}'
edit nested_version.json 'j["version"] = [[[[1]]]]'
edit long_list.json 'j["version"] = list(range(200000))'
# One byte past the largest record a run writes (a sparse file: no disk).
truncate -s 243848705 large.json
edit esc_kv.json 'j["settings"]["kv"] = {"text": "\x1b[2J\x07\r\n90", "value": 0}; j["photon_ranges"][0]["first"] = 5'
edit esc_version.json 'j["version"] = "\x1b]0;title\x07\r\n"'
edit nul_version.json 'j["version"] = "1\x00 hidden"'
edit long_version.json 'j["version"] = "v" * 10000000'
edit esc_clock.json 'j["settings"]["clock"] = "\x1b[31m"'
edit clock99.json 'j["settings"]["clock"] = "99:99:99"'
printf '{"program": "quentra-sim", "version": "\033[2J\007' >esc_parse.json
edit incident.json 'j["counters"]["incident"] += 99000'
edit tally_incident.json 'j["tally"]["incident"] += 1'
edit histogram.json 'j["histogram"][100] += 1; j["histogram"][101] -= 1'
edit kv_text.json 'j["settings"]["kv"]["text"] = "50"'
edit photons_value.json 'j["settings"]["photons"]["value"] = 99'
edit al_null.json 'j["settings"]["al"]["value"] = None'
edit budget.json 'j["settings"]["photons"] = {"text": "999", "value": 999}'
edit balance.json 'j["counters"]["photoelectric"] += 1'
edit transmitted.json 'j["counters"]["transmitted"] = j["tally"]["exit_primary"] - 1'
edit exit_spectrum.json 'j["exit_spectrum"]["multiple"][60] += 1'
edit energy.json 'j["tally"]["incident_energy_units"] = str(int(j["tally"]["incident_energy_units"]) + 1)'
edit leaving.json 'j["tally"]["leaving_energy_units"] = str(int(j["tally"]["incident_energy_units"]) + 1)'
edit near_max.json 'j["counters"]["coherent"] = 2**63 - 1; j["counters"]["incoherent"] = 2**63 - 1'
edit figure_interactions.json 'j["figures"]["interactions_per_photon"]["value"] = "garbage"'
edit figure_ratio.json 'j["figures"]["exit_scatter_to_primary"]["standard_error"] *= 2'
edit figure_unit.json 'j["tally"]["energy_unit_keV"] = 1'
edit figure_coarse_unit.json 'j["per_photon_sums"]["energy_unit_keV"] = 2**-60'
edit figure_imparted.json 'j["figures"]["energy_imparted_per_photon_keV"]["value"] = None'
edit figure_missing.json 'del j["figures"]["left_sides"]'
# Sums of squares that no photons give, and energies that do not add up.
edit squares_low.json 'j["per_photon_sums"]["coherent_squares"] = j["counters"]["coherent"] - 1'
edit squares_spread.json 'j["per_photon_sums"]["incoherent_squares"] = j["counters"]["incoherent"] ** 2 // 2000'
edit squares_parts.json 'q = j["per_photon_sums"]; q["interactions_squares"] = q["coherent_squares"] + q["incoherent_squares"]'
edit faces.json 'j["tally"]["left_sides_energy_units"] = str(int(j["tally"]["left_sides_energy_units"]) + 1)'
edit face_range.json 'j["tally"]["exit_multiple_energy_units"] = str(int(j["tally"]["exit_multiple_energy_units"]) // 100)'
edit face_squares.json 'j["per_photon_sums"]["left_sides_energy_squares"] = "1"'
edit imparted.json 'j["per_photon_sums"]["imparted_energy_units"] = str(int(j["per_photon_sums"]["imparted_energy_units"]) + 2000)'
edit imparted_squares.json 'j["per_photon_sums"]["imparted_energy_squares"] = "0"'
edit digest.json 'j["data"]["Copper.dat"]["sha256"] = "abc"'
edit digest_upper.json 'j["data"]["Copper.dat"]["sha256"] = j["data"]["Copper.dat"]["sha256"].upper()'
edit fine_clock.json 'j["settings"]["clock"] = "01:02:03"'
edit program_seed.json 'j["generator"] = "program"'
edit program_first.json 'j["generator"] = "program"; j["seed"] = None; j["settings"]["clock"] = "01:02:03"; j["photon_ranges"][0]["first"] = 3'
edit ranges_overlap.json 'j["photon_ranges"] = [{"first": 0, "count": 600}, {"first": 599, "count": 400}]'
edit until_met.json 'j["until"] = {"figure": "transmitted", "relative_standard_error": 1e-9, "met": True}'
edit until_figure.json 'j["until"] = {"figure": "incident", "relative_standard_error": 0.1, "met": True}'
edit ranges_empty.json 'j["photon_ranges"] = []'
edit range_past.json 'j["photon_ranges"][0]["first"] = 2**64 - 999'
# Keys no record holds, wherever they stand.
edit extra_top.json 'j["comment"] = "made by hand"'
edit extra_figure.json 'j["figures"]["dose_per_photon"] = {"value": 1.0, "standard_error": 0.0}'
edit extra_digest.json 'j["data"]["Air.dat"] = {"sha256": "0" * 64}'
edit extra_entry.json 'j["settings"]["kv"]["unit"] = "kV"'
edit extra_range.json 'j["photon_ranges"][0]["step"] = 1'
edit extra_part.json 'j["figures"]["coherent"]["note"] = "checked"'
edit extra_until.json 'j["until"] = {"figure": "transmitted", "relative_standard_error": 1.0, "met": True, "when": 0}'
edit misspelt_geometry.json 'j["geometri"] = j.pop("geometry")'
edit esc_key.json 'j["tally"]["\x1b[2J"] = 0'
sed 's/"seed": 2026,/"seed": 2026, "seed": 7,/' one0.json >duplicate.json
sed 's/"kv": {/"kv": {"text": "80", /' one0.json >duplicate_inner.json
sed 's/"left_sides": [0-9]*/"left_sides": 1e400/' one0.json >huge_number.json
sed "s/\"left_sides\": [0-9]*/\"left_sides\": $(printf '9%.0s' {1..400})/" one0.json >huge_integer.json
# Parts that are each sound but overflow when added up: 3e9 coherent
# scatterings among 1000 photons, some with many, and the figures they give.
python3 - <<'EOF'
import json, math
for name in ("one0.json", "one1.json"):
    j = json.load(open(name))
    c, q, f = j["counters"], j["per_photon_sums"], j["figures"]
    n = c["incident"]
    c["coherent"] = 3 * 10**9
    q["coherent_squares"] = 4 * 10**18
    q["interactions_squares"] = 47 * 10**17
    def error(s, squares):
        return math.sqrt(float(n * squares - s * s) / float(n - 1))
    f["coherent"] = {"value": c["coherent"], "standard_error": error(c["coherent"], q["coherent_squares"])}
    s = c["photoelectric"] + c["coherent"] + c["incoherent"]
    f["interactions_per_photon"] = {"value": float(s) / float(n),
                                    "standard_error": error(s, q["interactions_squares"]) / float(n)}
    json.dump(j, open("big_" + name, "w"), indent=1)
EOF
mkdir folder.json
echo "{}" >unreadable.json && chmod 000 unreadable.json
esc_name=$'esc\033[2J\a.json'

refusals=(
  # message | merge arguments
  "deep_version.json: version[0][0][0][0][0][0][0]: nests arrays and objects deeper than any result|deep_version.json"
  "deep_settings.json: settings[0][0][0][0][0][0][0]: nests arrays and objects deeper than any result|deep_settings.json"
  "deep_seed.json: seed[0][0][0][0][0][0][0]: nests arrays and objects deeper than any result|deep_seed.json"
  "deep_key.json: other[0][0][0][0][0][0][0]: nests arrays and objects deeper than any result|deep_key.json"
  "nested_version.json: version: wants a string, not an array|nested_version.json"
  "long_list.json: version: wants a string, not an array|long_list.json"
  "large.json: larger than 243848704 bytes, more than any result|large.json"
  "/dev/zero: larger than 243848704 bytes, more than any result|/dev/zero"
  "esc_kv.json: --kv \"\\x1b[2J\\x07\\x0d\\x0a90\" differs from one0.json's \"100\"|one0.json esc_kv.json"
  "esc_version.json: written by quentra-sim \"\\x1b]0;title\\x07\\x0d\\x0a\", one0.json by|one0.json esc_version.json"
  "nul_version.json: written by quentra-sim \"1\\x00 hidden\", one0.json by|one0.json nul_version.json"
  "long_version.json: written by quentra-sim \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv...\", one0.json by|one0.json long_version.json"
  "esc_clock.json: settings.clock: wants a time hh:mm:ss, not \"\\x1b[31m\"|esc_clock.json"
  "clock99.json: settings.clock: wants a time hh:mm:ss, not \"99:99:99\"|clock99.json"
  "esc_parse.json: not JSON: parse error at line 1, column|esc_parse.json"
  "incident.json: counters.incident: 100000 differs from tally.incident, 1000|incident.json"
  "tally_incident.json: counters.incident: 1000 differs from tally.incident, 1001|tally_incident.json"
  "histogram.json: tally.incident_energy_units: differs from the energies of the histogram|histogram.json"
  "kv_text.json: settings.kv: the value 100.0 is not what the text \"50\" reads as, 50.0|kv_text.json"
  "photons_value.json: settings.photons: the value 99 is not what the text \"1000\" reads as, 1000.0|photons_value.json"
  "al_null.json: settings.al: the value null is not what the text \"1\" reads as, 1.0|al_null.json"
  "budget.json: photon_ranges: hold 1000 photons, not the 999 of settings.photons|budget.json"
  "balance.json: counters.photoelectric|balance.json"
  "transmitted.json: counters.transmitted:|transmitted.json"
  "exit_spectrum.json: exit_spectrum.multiple: adds up to|exit_spectrum.json"
  "energy.json: tally.incident_energy_units: differs from the energies of the histogram|energy.json"
  "leaving.json: tally.leaving_energy_units: more than tally.incident_energy_units|leaving.json"
  "near_max.json: counters: photoelectric + coherent + incoherent overflows a 64-bit count|near_max.json"
  "big_one1.json: adding it up overflows per_photon_sums.interactions_squares|big_one0.json big_one1.json"
  "figure_interactions.json: figures.interactions_per_photon.value: \"garbage\" is not what the sums give|figure_interactions.json"
  "figure_ratio.json: figures.exit_scatter_to_primary.standard_error: |figure_ratio.json"
  "figure_unit.json: tally.energy_unit_keV: 1 is not what the sums give|figure_unit.json"
  "figure_coarse_unit.json: per_photon_sums.energy_unit_keV: 8.673617379884035e-19 is not what the sums give|figure_coarse_unit.json"
  "figure_imparted.json: figures.energy_imparted_per_photon_keV.value: null is not what the sums give|figure_imparted.json"
  "figure_missing.json: figures.left_sides: is missing|figure_missing.json"
  "squares_low.json: per_photon_sums.coherent_squares: |squares_low.json"
  "squares_spread.json: per_photon_sums.incoherent_squares: |squares_spread.json"
  "squares_parts.json: per_photon_sums.interactions_squares: less than counters.photoelectric + coherent_squares|squares_parts.json"
  "faces.json: tally.leaving_energy_units: is not the faces' energies added up|faces.json"
  "face_range.json: tally.exit_multiple_energy_units: is not the energy of|face_range.json"
  "face_squares.json: per_photon_sums.left_sides_energy_squares: is not the sum of the squares of|face_squares.json"
  "imparted.json: per_photon_sums.imparted_energy_units: differs from the incident energy less the leaving energy|imparted.json"
  "imparted_squares.json: per_photon_sums.imparted_energy_squares: cannot be the sum of the squares|imparted_squares.json"
  "digest.json: data.Copper.dat.sha256: wants 64 lower-case hexadecimal digits, not \"abc\"|digest.json"
  "digest_upper.json: data.Copper.dat.sha256: wants 64 lower-case hexadecimal digits|digest_upper.json"
  "fine_clock.json: settings.clock: a run of the fine generator has no clock|fine_clock.json"
  "program_seed.json: settings.clock: is missing: a run of the program's generator has its clock|program_seed.json"
  "program_first.json: photon_ranges: a run of the program's generator runs photons from 0, in one range|program_first.json"
  "ranges_overlap.json: photon_ranges[1]: photon 599 does not come after the range before it|ranges_overlap.json"
  "until_met.json: until.met: true is not what the figures give, false|until_met.json"
  "until_figure.json: until.figure: \"incident\" is no figure a run runs until|until_figure.json"
  "ranges_empty.json: photon_ranges: wants an array of at least one photon range|ranges_empty.json"
  "range_past.json: photon_ranges[0]: photons from 18446744073709550617 on, 1000 of them, run past the last photon index|range_past.json"
  "extra_top.json: comment: unknown key|extra_top.json"
  "extra_figure.json: figures.dose_per_photon: unknown key|extra_figure.json"
  "extra_digest.json: data.Air.dat: unknown key|extra_digest.json"
  "extra_entry.json: settings.kv.unit: unknown key|extra_entry.json"
  "extra_range.json: photon_ranges[0].step: unknown key|extra_range.json"
  "extra_part.json: figures.coherent.note: unknown key|extra_part.json"
  "extra_until.json: until.when: unknown key|extra_until.json"
  "misspelt_geometry.json: geometri: unknown key|misspelt_geometry.json"
  "esc_key.json: \"tally.\\x1b[2J\": unknown key|esc_key.json"
  "duplicate.json: seed: stands twice in its object|duplicate.json"
  "duplicate_inner.json: settings.kv.text: stands twice in its object|duplicate_inner.json"
  "huge_number.json: not JSON: number out of range at line|huge_number.json"
  "huge_integer.json: not JSON: number out of range at line|huge_integer.json"
  "nowhere.json: cannot be read: No such file or directory|one0.json nowhere.json"
  "folder.json: cannot be read: Is a directory|folder.json"
  "\"esc\\x1b[2J\\x07.json\": cannot be read: No such file or directory|$esc_name"
)
[ "$(id -u)" -eq 0 ] || refusals+=("unreadable.json: cannot be read: Permission denied|unreadable.json")
for row in "${refusals[@]}"; do
  IFS='|' read -r message arguments <<<"$row"
  name="merge ${arguments//$'\033'/ESC}"
  rm -f out.json
  # shellcheck disable=SC2086
  check "$name exits 1" status_is 1 timeout 60 "$sim" merge $arguments --json out.json
  check "$name says: $message" grep -qF -- "quentra-sim: $message" "$work/err"
  check "$name: one short printable line" \
    bash -c "[ \$(wc -l <'$work/err') -eq 1 ] && [ \$(wc -c <'$work/err') -lt 400 ] && ! LC_ALL=C grep -q '[^ -~]' '$work/err'"
  check "$name writes nothing" bash -c "[ ! -e out.json ] && [ ! -s '$work/out' ]"
done

# The digests are those of the bytes loaded: a data file that is a FIFO fed
# twice, first with the real file and then with one line more, is read once.
mkdir fifodata
cp "$data"/*.dat fifodata/
rm fifodata/Copper.dat
mkfifo fifodata/Copper.dat
# The second feed waits until the first has surely been read to its end.
{ cat "$data/Copper.dat" >fifodata/Copper.dat; sleep 1; { cat "$data/Copper.dat"; echo; } >fifodata/Copper.dat; } &
feeder=$!
timeout 60 "$sim" run --photons 1000 "${seed[@]}" --data fifodata --json fifo.json >/dev/null
timeout 5 cat fifodata/Copper.dat >/dev/null  # the second feed, when the run did not take it
wait "$feeder"
check "a FIFO data file: the digest of what was loaded" \
  grep -q "\"sha256\": \"$(sha256sum <"$data/Copper.dat" | cut -d' ' -f1)\"" fifo.json
check "a FIFO data file: merges with the run of the real files" status_is 0 "$sim" merge fifo.json one1.json

# Tube settings that --json cannot record are refused before the run.
utf8_refusals=(
  "--kv \"100\\xff\" is not UTF-8 text, which --json records|--kv|100"$'\xff'
  "--al \"1 mm \\xe9\" is not UTF-8 text, which --json records|--al|1 mm "$'\xe9'
  "--photons \"10\\xc3\" is not UTF-8 text, which --json records|--photons|10"$'\xc3'
)
for row in "${utf8_refusals[@]}"; do
  # Not `read`, which takes the bytes that are not UTF-8 apart.
  message=${row%%|*} value=${row##*|} option=${row#*|}
  option=${option%%|*}
  # A long run, unless the photons are what is refused: the refusal comes first.
  long=(--photons 10000000)
  [ "$option" = --photons ] && long=()
  check "run $option (not UTF-8) is a usage error" status_is 2 timeout 60 "$sim" run "${long[@]}" "$option" "$value" --json bad.json
  check "run $option (not UTF-8) says: $message" grep -qF -- "quentra-sim: $message" "$work/err"
  check "run $option (not UTF-8) writes nothing" bash -c "[ ! -e bad.json ] && [ ! -s '$work/out' ]"
done
check "UTF-8 tube text is recorded as given" status_is 0 "$sim" run --photons 10 --al "1 mm ä" --json utf8.json
check "UTF-8 tube text reads back" status_is 0 "$sim" merge utf8.json

# A result of the program's generator records its clock, which repeats it;
# one of the fine generator, the seed, taken from the system's entropy.
"$sim" run --photons 2000 --clock 07:08:09 --json program.json >program.txt
clock=$(python3 -c 'import json; j = json.load(open("program.json")); print(j["settings"]["clock"], j["generator"], j["seed"])')
check "a result of the program's generator records its clock" [ "$clock" = "07:08:09 program None" ]
"$sim" run --photons 2000 --json unseeded.json >unseeded.txt
seed_taken=$(python3 -c 'import json; j = json.load(open("unseeded.json")); print(j["seed"], j["generator"], j["settings"]["clock"])')
check "an unseeded result records its seed ($seed_taken)" grep -qE '^[0-9]+ philox4x32-10 None$' <<<"$seed_taken"
"$sim" run --photons 2000 --seed "${seed_taken%% *}" >again.txt 2>/dev/null
check "the recorded seed gives the same run" cmp -s unseeded.txt again.txt

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
