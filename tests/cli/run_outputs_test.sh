#!/usr/bin/env bash
# The output files of `quentra-sim run`: each one complete whatever else is
# asked, written whole or not at all, never two outputs into one file, and
# nothing on standard error but progress and errors.
set -uo pipefail
sim=$1
source "$(dirname "$0")/check_lib.sh"
cd "$work"

run=(run --photons 300 --clock 12:34:56)
options=(tracks histogram exit-spectrum json depth-dose exit-image)
pictures=false
if "$sim" "${run[@]}" --picture probe.png >/dev/null 2>err; then
  options+=(picture)
  pictures=true
else
  check "picture output missing only without Qt" grep -q "no picture output" err
fi
rm -f probe.png
# --exit-picture PREFIX writes three files, PREFIX-NAME.png.
exit_pictures=(radiograph scatter scatter-to-primary)

# Each output alone: the reference for every combination below.
mkdir alone
for o in "${options[@]}"; do
  "$sim" "${run[@]}" --"$o" "alone/$o" >"alone/$o.stdout"
done
$pictures && "$sim" "${run[@]}" --exit-picture alone/exit >/dev/null
check "the outputs alone are not empty" bash -c "for o in ${options[*]}; do [ -s alone/\$o ] || exit 1; done"
# A record of a run with the dose tally holds its sums too.
"$sim" "${run[@]}" --json alone/json-dose --depth-dose /dev/null >/dev/null
reference() {  # OPTION OTHER-OPTIONS...: the file the option writes alone
  local o=$1
  shift
  if [ "$o" = json ] && [[ " $* " == *" depth-dose "* || " $* " == *" exit-image "* || " $* " == *" exit-picture "* ]]; then
    echo alone/json-dose
  else
    echo "alone/$o"
  fi
}

# Every output at once (ten files with the pictures): each as it is alone.
rm -rf every && mkdir every
every=()
for o in "${options[@]}"; do every+=(--"$o" "every/$o"); done
$pictures && every+=(--exit-picture every/exit)
check "every output at once exits 0" status_is 0 "$sim" "${run[@]}" "${every[@]}"
check "every output at once: the same counters" cmp -s "$work/out" alone/tracks.stdout
for o in "${options[@]}"; do
  check "every output at once: --$o whole" cmp -s "every/$o" "$(reference "$o" "${options[@]}")"
done
if $pictures; then
  for p in "${exit_pictures[@]}"; do
    check "every output at once: --exit-picture's $p whole" cmp -s "every/exit-$p.png" "alone/exit-$p.png"
  done
fi

# Every pair: each file as the option writes it alone, the same counters.
for ((i = 0; i < ${#options[@]}; i++)); do
  for ((j = i + 1; j < ${#options[@]}; j++)); do
    a=${options[i]} b=${options[j]}
    rm -rf pair && mkdir pair
    "$sim" "${run[@]}" --"$a" "pair/$a" --"$b" "pair/$b" >pair/stdout
    check "--$a with --$b: --$a whole" cmp -s "pair/$a" "$(reference "$a" "$b")"
    check "--$a with --$b: --$b whole" cmp -s "pair/$b" "$(reference "$b" "$a")"
    check "--$a with --$b: same counters" cmp -s pair/stdout "alone/$a.stdout"
  done
done

# Written whole or not at all: a refused, failed or interrupted run leaves the
# files of the run before as they were and no temporary file beside them.
mkdir keep
all=()
for o in "${options[@]}"; do all+=(--"$o" "keep/$o"); done
$pictures && all+=(--exit-picture keep/exit)
"$sim" "${run[@]}" "${all[@]}" >/dev/null
(cd keep && sha256sum ./* >../keep.sums)
files=$(ls -A keep | wc -l)
unchanged() { (cd keep && sha256sum -c --quiet ../keep.sums) >/dev/null 2>&1 && [ "$(ls -A keep | wc -l)" -eq "$files" ]; }
check "refused tube settings exit 1" status_is 1 "$sim" run --kv 3 "${all[@]}"
check "refused tube settings leave the outputs" unchanged
check "missing data exits 1" status_is 1 "$sim" run --data "$work/nowhere" "${all[@]}"
check "missing data leaves the outputs" unchanged
interrupted() {
  local name=$1
  shift
  timeout --preserve-status -s INT 2 "$sim" run --photons 1e12 --seed 1 "$@" >/dev/null 2>err
  local status=$?
  check "interrupted $name exits 130" [ $status -eq 130 ]
  check "interrupted $name says so" grep -qx 'quentra-sim: interrupted' err
  check "interrupted $name leaves the outputs" unchanged
}
interrupted "run" "${all[@]}"
interrupted "run of two threads" --threads 2 --histogram keep/histogram --exit-spectrum keep/exit-spectrum --json keep/json
# A successful run replaces them, a new one with the usual permissions.
rm -f keep/histogram
mkdir fresh
(umask 022 && "$sim" run --photons 5 --clock 01:02:03 "${all[@]}" >/dev/null)
"$sim" run --photons 5 --clock 01:02:03 "${all[@]//keep/fresh}" >/dev/null
check "a successful run replaces the outputs" diff -rq keep fresh
check "a new output is rw-r--r-- under umask 022" [ "$(stat -c %a keep/histogram)" = 644 ]
check "a directory as output exits 1" status_is 1 "$sim" "${run[@]}" --histogram keep
check "a directory as output: message names it" grep -q "keep: cannot be written" "$work/err"

# Two outputs into one file are a usage error, however the path is written;
# nothing is written.
mkdir same same/sub
: >same/existing
ln -s existing same/symlink
ln same/existing same/hardlink
pairs=(
  "--tracks same/x --histogram same/x"
  "--histogram same/x --exit-spectrum ./same/x"
  "--exit-spectrum same/sub/../x --tracks same/x"
  "--tracks $work/same/x --histogram same/x"
  "--histogram same/symlink --exit-spectrum same/existing"
  "--tracks same/hardlink --exit-spectrum same/existing"
  "--tracks same/x --histogram same/y --exit-spectrum same//x"
)
[[ " ${options[*]} " == *" picture "* ]] && pairs+=("--picture same/x --tracks same/x")
for p in "${pairs[@]}"; do
  # shellcheck disable=SC2086
  check "$p: usage error" status_is 2 "$sim" run --photons 5 --clock 01:02:03 $p
  check "$p: message names the file" grep -q "the same file" "$work/err"
  check "$p: nothing written" bash -c "[ ! -e same/x ] && [ ! -e same/y ] && [ ! -s same/existing ]"
done

# Nothing but errors on standard error, even where the toolkit would talk
# (no runtime directory; not a terminal, so no progress either).
if [[ " ${options[*]} " == *" picture "* ]]; then
  env -u XDG_RUNTIME_DIR "$sim" "${run[@]}" --picture quiet.png >/dev/null 2>err </dev/null
  check "picture run without XDG_RUNTIME_DIR exits 0" [ $? -eq 0 ]
  check "picture run without XDG_RUNTIME_DIR: standard error empty" [ ! -s err ]
  QT_QPA_PLATFORM=xcb DISPLAY=:nowhere "$sim" "${run[@]}" --picture quiet.png >/dev/null 2>err </dev/null
  check "picture run needs no display, whatever QT_QPA_PLATFORM says" bash -c "[ ! -s err ] && cmp -s quiet.png alone/picture"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
