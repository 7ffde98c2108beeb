#!/usr/bin/env bash
# Data files that used to hang the headless tool or were taken without a
# word: tables on which a scattering can never accept, files that never end
# or hold bytes that are no part of a number, metal rows off their energies,
# more than a file declares, and a folder in place of a file. Each must end
# at once with one line on standard error and status 1. Every command runs
# under `timeout`, so that a hang shows as a failure instead of stopping the
# suite.
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"

# One line on stderr, starting with the expected text, and nothing but
# printable characters.
one_line() {
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF -- "$1" "$work/err" &&
    [ "$(tr -d '[:print:]\n' <"$work/err" | wc -c)" -eq 0 ]
}

# A copy of the shipped data with the 45 momentum rows of ICRU.dat (lines
# N+2 .. N+46) changed by an awk program; prints where the refusal must point.
# In the awk program, i is the momentum row and $1, $2, $3 are x, the
# form-factor value and S.
broken_tissue() {
  local dir=$work/$1
  mkdir -p "$dir"
  cp "$data"/*.dat "$dir/"
  awk -F', ' -v OFS=', ' "NR == 1 { n = \$1 } NR >= n + 2 && NR <= n + 46 { i = NR - n - 1; $2 } { print }" \
    "$data/ICRU.dat" >"$dir/ICRU.dat"
}
n=$(head -1 "$data/ICRU.dat" | cut -d, -f1)
first=$((n + 2))  # the line of momentum row 1

broken_tissue s_negative 'if (i <= 44) $3 = "-0.1"'
s_column=$(sed -n "${first}p" "$data/ICRU.dat" | awk -F', ' '{ print length($1) + length($2) + 5 }')
broken_tissue ff_zero 'if (i <= 44) $2 = "0"'
# The first row beyond x = 5 / 12.4, the reach of coherent scattering at 5 keV.
ff_line=$(awk -F', ' -v n="$n" 'NR >= n + 2 && $1 > 5 / 12.4 { print NR; exit }' "$data/ICRU.dat")
ff_column=$(sed -n "${ff_line}p" "$data/ICRU.dat" | awk -F', ' '{ print length($1) + 3 }')
broken_tissue x_shifted '$1 = $1 + 13'

for command in "run --photons 100 --seed 1" "sample incoherent --energy 50" "sample coherent --energy 50" validate; do
  # shellcheck disable=SC2086
  check "S below 0: $command" status_is 1 timeout 60 "$sim" $command --data "$work/s_negative"
  check "S below 0: $command, message" one_line "quentra-sim: $work/s_negative/ICRU.dat: line $first, column $s_column ("
  # shellcheck disable=SC2086
  check "form factor 0: $command" status_is 1 timeout 60 "$sim" $command --data "$work/ff_zero"
  check "form factor 0: $command, message" one_line "quentra-sim: $work/ff_zero/ICRU.dat: line $ff_line, column $ff_column ("
  # shellcheck disable=SC2086
  check "x shifted: $command" status_is 1 timeout 60 "$sim" $command --data "$work/x_shifted"
  check "x shifted: $command, message" one_line "quentra-sim: $work/x_shifted/ICRU.dat: line $first, column 1 ("
done

# A Copper.dat that never ends.
mkdir -p "$work/zero"
cp "$data"/*.dat "$work/zero/"
ln -sf /dev/zero "$work/zero/Copper.dat"
check "/dev/zero as Copper.dat" status_is 1 timeout 60 "$sim" spectrum --data "$work/zero"
check "/dev/zero as Copper.dat, message" one_line \
  "quentra-sim: $work/zero/Copper.dat: line 1, column 1 (number 1): the byte '\\x00' cannot stand in a number (the energy of row 1)"
check "/dev/zero as Copper.dat prints nothing" [ ! -s "$work/out" ]

# A NUL byte and an escape sequence in Tungsten.dat reach the message escaped.
mkdir -p "$work/bytes"
cp "$data"/*.dat "$work/bytes/"
printf '0.5\0, 1\n' >"$work/bytes/Tungsten.dat"
check "NUL byte" status_is 1 timeout 60 "$sim" spectrum --data "$work/bytes"
check "NUL byte, message" one_line "Tungsten.dat: line 1, column 4 (number 1): the byte '\\x00' after \"0.5\" cannot stand"
printf '0.5, \033[2J\n' >"$work/bytes/Tungsten.dat"
check "escape sequence" status_is 1 timeout 60 "$sim" run --data "$work/bytes"
check "escape sequence, message" one_line "Tungsten.dat: line 1, column 6 (number 2): the byte '\\x1b' cannot stand"

# A folder whose name holds bytes that a terminal would act on is shown
# escaped, damaged or missing.
odd=$'odd\e[2J\r'
mkdir -p "$work/$odd"
cp "$work/bytes/Tungsten.dat" "$work/$odd/"
cp "$data"/ICRU.dat "$data"/Aluminum.dat "$data"/Copper.dat "$work/$odd/"
check "escape sequence in the folder's name" status_is 1 timeout 60 "$sim" run --data "$work/$odd"
check "escape sequence in the folder's name, message" one_line "odd\x1b[2J\x0d/Tungsten.dat\": line 1, column 6"
check "escape sequence in a missing folder's name" status_is 1 timeout 60 "$sim" run --data "$work/$odd/none"
check "escape sequence in a missing folder's name, message" one_line "odd\x1b[2J\x0d/none/ICRU.dat\": cannot be opened"

# A field longer than any number.
head -c 100000 /dev/zero | tr '\0' '9' >"$work/bytes/Tungsten.dat"
check "endless digits" status_is 1 timeout 60 "$sim" spectrum --data "$work/bytes"
check "endless digits, message" one_line "Tungsten.dat: line 1, column 1 (number 1): \"99999999999999999999999999999999...\" goes on past 64 characters"

# A metal table's energies are those of its bins, 0.5 keV apart from
# 0.5 keV: rows out of place or at another energy are refused where they
# stand, and so is anything after the last row of a table.
copy() {
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  cp "$data"/*.dat "$work/$1/"
}
copy swapped
awk 'NR == 10 { row = $0; next } NR == 11 { print; print row; next } { print }' "$data/Aluminum.dat" \
  >"$work/swapped/Aluminum.dat"
copy e999
awk -F', ' -v OFS=', ' 'NR == 100 { $1 = "999" } { print }' "$data/Aluminum.dat" >"$work/e999/Aluminum.dat"
copy row301
echo "150.5, 3.7E-01" >>"$work/row301/Copper.dat"
copy words
printf 'end of table\n' >>"$work/words/ICRU.dat"
icru_lines=$(wc -l <"$data/ICRU.dat")
copy airrow
echo "0.3, 1, 1" >>"$work/airrow/Air.dat"
air_lines=$(wc -l <"$data/Air.dat")
air_rows=$(head -1 "$data/Air.dat")
# Each case: its name, its folder and the start of its message.
damaged=(
  "rows 10 and 11 swapped|swapped|quentra-sim: $work/swapped/Aluminum.dat: line 10, column 1 (number 19): the energy 5.5 keV is not 5 keV, the energy of row 10"
  "energy 999 in row 100|e999|quentra-sim: $work/e999/Aluminum.dat: line 100, column 1 (number 199): the energy 999 keV is not 50 keV"
  "a 301st row|row301|quentra-sim: $work/row301/Copper.dat: line 301, column 1 (number 601): \"150.5, 3.7E-01\" follows the last number (the attenuation coefficient of row 300): the file holds more than it declares"
  "words after ICRU.dat's last row|words|quentra-sim: $work/words/ICRU.dat: line $((icru_lines + 1)), column 1 (number "
)
for command in "run --photons 100 --seed 1" "spectrum --quality" validate; do
  for row in "${damaged[@]}"; do
    IFS='|' read -r name folder message <<<"$row"
    # shellcheck disable=SC2086
    check "$name: $command" status_is 1 timeout 60 "$sim" $command --data "$work/$folder"
    check "$name: $command, message" one_line "$message"
  done
done
# Air.dat is read by what reports the beam quality.
for command in "spectrum --quality" validate; do
  # shellcheck disable=SC2086
  check "a row after Air.dat's last: $command" status_is 1 timeout 60 "$sim" $command --data "$work/airrow"
  check "a row after Air.dat's last: $command, message" one_line \
    "quentra-sim: $work/airrow/Air.dat: line $((air_lines + 1)), column 1 (number $((air_rows * 3 + 2))): \"0.3, 1, 1\" follows the last number (mu_en/rho of row $air_rows)"
done

# A folder in place of a data file: the system's reason.
copy folder
rm "$work/folder/ICRU.dat"
mkdir "$work/folder/ICRU.dat"
check "a folder as ICRU.dat" status_is 1 timeout 60 "$sim" run --data "$work/folder"
check "a folder as ICRU.dat, message" one_line "quentra-sim: $work/folder/ICRU.dat: cannot be read (Is a directory)"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
