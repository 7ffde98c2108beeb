#!/usr/bin/env bash
# Beam quality after the spectrum, the validation table, and their refusals
# when the air table is missing or broken.
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"

names='mean_energy_number_keV mean_energy_kerma_keV hvl1_mm_al hvl2_mm_al homogeneity_al hvl1_mm_cu hvl2_mm_cu homogeneity_cu '

# The spectrum CSV, one blank line, then the eight figures.
cd "$work"  # the shipped data must be found from any working directory
"$sim" spectrum --quality >"$work/q" 2>"$work/err"
check "spectrum --quality exits 0" [ $? -eq 0 ]
check "CSV first, unchanged" bash -c "\"$sim\" spectrum | cmp -s - <(head -200 '$work/q')"
check "one blank line after the CSV" bash -c "sed -n 201p '$work/q' | grep -qx ''"
tail -n +202 "$work/q" >"$work/block"
check "eight names in order" bash -c "cut -d: -f1 '$work/block' | tr '\n' ' ' | grep -qx '$names'"
check "values with four decimals or more" bash -c "cut -d' ' -f2 '$work/block' | grep -vqxE '[0-9]+\.[0-9]{4,}' && exit 1 || exit 0"
check "HVL1 of the default beam 3.5 to 5 mm Al" bash -c "awk '/^hvl1_mm_al:/ {exit !(\$2 > 3.5 && \$2 < 5)}' '$work/block'"
check "second HVL thicker than the first" bash -c "awk '/^homogeneity_(al|cu):/ {if (!(\$2 > 0 && \$2 < 1)) bad = 1} END {exit bad}' '$work/block'"
"$sim" spectrum --quality-only >"$work/only"
check "--quality-only is the block alone" cmp -s "$work/only" "$work/block"
"$sim" spectrum --quality-only --kv 100 --inherent 2.5 --al 4 >"$work/hard"
soft=$(awk '/^hvl1_mm_al:/ {print $2}' "$work/block")
hard=$(awk '/^hvl1_mm_al:/ {print $2}' "$work/hard")
check "more aluminium, thicker HVL1" awk -v a="$soft" -v b="$hard" 'BEGIN {exit !(b > a + 0.1)}'
# No filtration at all: copper layers of a fraction of a micron, still four
# significant digits and a second HVL thicker than the first.
"$sim" spectrum --quality-only --inherent 0 --al 0 >"$work/open"
check "no filtration: HVL2 in Cu shown with four digits" grep -qxE 'hvl2_mm_cu: 0\.000[1-9][0-9]{3}' "$work/open"
check "no filtration: homogeneity in Cu below 1" bash -c "awk '/^homogeneity_cu:/ {exit !(\$2 > 0 && \$2 < 1)}' '$work/open'"

# The validation: every row passes, as a Markdown table.
"$sim" validate >"$work/v" 2>"$work/err"
check "validate exits 0" [ $? -eq 0 ]
check "table header" grep -qx '| check | reference (source) | program | tolerance | result |' "$work/v"
check "at least twenty passing rows" bash -c "[ \$(grep -c '| pass |\$' '$work/v') -ge 20 ]"
for kv in 100 50 30 25; do
  check "fine transmission row at $kv kV passes" \
    grep -qE "^\| transmitted primary fraction, fine generator, $kv kV, .* z = [-+][0-9.]+ \| .* \| pass \|\$" "$work/v"
done
check "four fine angle rows pass" \
  bash -c "[ \$(grep -cE '^\| (in)?coherent scattering angle, fine generator, .* \| pass \|\$' '$work/v') -eq 4 ]"
# The program's own generator at 30 and 25 kV: information under the known
# differences, its cap named, no row of the table.
check "free-path cap named" grep -q '9\.70 mean free paths' "$work/v"
for kv in 30 25; do
  check "program's generator at $kv kV shown, not checked" \
    bash -c "sed -n '/^Where the model is known to differ/,\$p' '$work/v' | grep -qE '^  - $kv kV, .* against Beer–Lambert .*, z = -[0-9.]+ '"
done
check "no failing row" bash -c "! grep -q '| fail |' '$work/v'"
check "known differences listed" grep -q '^Where the model is known to differ' "$work/v"
"$sim" validate --data "$data" >"$work/v2"
check "validate --data gives the same table" cmp -s "$work/v" "$work/v2"

# Without Air.dat: the plain spectrum still works, the quality figures and
# the validation refuse and name the file.
mkdir "$work/noair"
cp "$data"/ICRU.dat "$data"/Tungsten.dat "$data"/Aluminum.dat "$data"/Copper.dat "$work/noair/"
"$sim" spectrum --data "$work/noair" >/dev/null 2>"$work/err"
check "plain spectrum needs no air table" [ $? -eq 0 ]
for command in "spectrum --quality" "spectrum --quality-only" "validate"; do
  # shellcheck disable=SC2086
  "$sim" $command --data "$work/noair" >"$work/out" 2>"$work/err"
  status=$?
  check "$command without Air.dat exits 1" [ $status -eq 1 ]
  check "$command without Air.dat names it" grep -q "noair/Air.dat: cannot be opened" "$work/err"
  check "$command without Air.dat prints nothing" [ ! -s "$work/out" ]
done

# A broken air table is refused with the position of the bad number.
mkdir "$work/badair"
cp "$work/noair"/*.dat "$work/badair/"
sed '3s/1.191E+03/1.191E+O3/' "$data/Air.dat" >"$work/badair/Air.dat"
"$sim" validate --data "$work/badair" >/dev/null 2>"$work/err"
check "broken Air.dat exits 1" [ $? -eq 1 ]
check "broken Air.dat: file, line, column" grep -q "badair/Air.dat: line 3, column 21 (number 6): the byte 'O' after \"1.191E+\" cannot stand in a number" "$work/err"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
