#!/usr/bin/env bash
# The headless tool end to end: outputs, formats, exit codes and messages.
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"

# A run prints the five counters first, in this order.
cd "$work"  # the shipped data must be found from any working directory
"$sim" run --photons 500 --clock 12:34:56 >"$work/run1" 2>"$work/err1"
check "run exits 0" [ $? -eq 0 ]
check "five counter lines first" bash -c "head -5 '$work/run1' | cut -d: -f1 | tr '\n' ' ' | grep -qx 'incident transmitted photoelectric coherent incoherent '"
check "incident is the photon count" grep -qx 'incident: 500' "$work/run1"
"$sim" run --photons 500 --clock 12:34:56 >"$work/run2"
check "same clock, same counters" cmp -s "$work/run1" "$work/run2"
"$sim" run --photons 500 --clock 12:35:56 >"$work/run3"
check "another minute, other counters" bash -c "! cmp -s '$work/run1' '$work/run3'"

# Entries read as the main window reads them.
"$sim" run --photons "2.7 photons" --clock 01:02:03 >"$work/out"
check "photons 2.7 sends two" grep -qx 'incident: 2' "$work/out"
"$sim" run --photons abc --clock 01:02:03 >"$work/out"
check "photons abc sends none" grep -qx 'incident: 0' "$work/out"
# What a Japanese input method types, full width, reads as its ASCII form.
"$sim" run --photons "２" --clock 01:02:03 >"$work/out"
check "photons ２ sends two" grep -qx 'incident: 2' "$work/out"
for row in "kv|８０|80" "inherent|　３．５|3.5" "al|１|1" "cu|１ｅ－１|0.1"; do
  IFS='|' read -r option typed ascii <<<"$row"
  "$sim" spectrum --"$option" "$ascii" >"$work/ascii.csv"
  "$sim" spectrum --"$option" "$typed" >"$work/typed.csv" 2>&1
  check "--$option $typed reads as $ascii" cmp -s "$work/typed.csv" "$work/ascii.csv"
done

# Tracks and histogram files.
"$sim" run --photons 50 --clock 12:34:56 --tracks "$work/t.csv" --histogram "$work/h.csv" >/dev/null
check "tracks header" bash -c "head -1 '$work/t.csv' | grep -qx 'photon,kind,x,y,z,colour'"
check "one focus per photon" bash -c "[ \$(grep -c ',focus,0,0,-80,12\$' '$work/t.csv') -eq 50 ]"
check "kinds are focus, step, exit" bash -c "tail -n +2 '$work/t.csv' | cut -d, -f2 | sort -u | grep -vqxE 'focus|step|exit' && exit 1 || exit 0"
check "histogram header" bash -c "head -1 '$work/h.csv' | grep -qx 'bin,energy_keV,count,standard_error'"
# Each bin's error is binomial out of the photons sent: sqrt(n (N - n) / (N - 1)).
check "histogram errors are binomial" bash -c "tail -n +2 '$work/h.csv' | awk -F, '{ if (\$4 != sprintf(\"%.1f\", sqrt(\$3 * (50 - \$3) / 49))) exit 1 }'"
check "histogram counts add up" bash -c "[ \$(tail -n +2 '$work/h.csv' | awk -F, '{s+=\$3} END {print s}') -eq 50 ]"
check "histogram bins at or above 5 keV" bash -c "tail -n +2 '$work/h.csv' | awk -F, '\$1 < 10 {exit 1}'"

# Spectrum CSV.
"$sim" spectrum >"$work/s.csv"
check "spectrum exits 0" [ $? -eq 0 ]
check "spectrum header" bash -c "head -1 '$work/s.csv' | grep -qx 'bin,energy_keV,relative,cumulative,plot'"
check "spectrum rows 2..200 at 100 kV" bash -c "[ \$(tail -n +2 '$work/s.csv' | wc -l) -eq 199 ] && sed -n 2p '$work/s.csv' | grep -q '^2,1,' && tail -1 '$work/s.csv' | grep -q '^200,100,'"
check "spectrum cumulative ends at 1" bash -c "tail -1 '$work/s.csv' | awk -F, '{d=\$4-1; if (d<0) d=-d; exit !(d<1e-12)}'"
"$sim" spectrum --kv 180 >"$work/s.csv"
check "voltage clamp to 149.5" bash -c "tail -1 '$work/s.csv' | grep -q '^299,149.5,'"

# Samplers: `sample_rows FILE COUNT E` holds when FILE is the header and
# COUNT rows of two numbers, cos_theta in [-1, 1] and the energy in (0, E].
sample_rows() {
  head -1 "$1" | grep -qx 'cos_theta,energy_keV' &&
    awk -F, -v count="$2" -v E="$3" -v number='^-?[0-9]+([.][0-9]+)?([eE][-+]?[0-9]+)?$' '
      NR == 1 { next }
      NF != 2 || $1 !~ number || $2 !~ number || $1 < -1 || $1 > 1 || $2 <= 0 || $2 > E + 0 { bad = 1; exit }
      { rows++ }
      END { exit bad || rows != count }' "$1"
}
fails() { ! "$@"; }
"$sim" sample incoherent --energy 100 --count 200 --clock 00:00:00 >"$work/out"
check "200 incoherent samples" sample_rows "$work/out" 200 100
check "incoherent energies within Compton limits" bash -c "tail -n +2 '$work/out' | awk -F, '\$2 < 71.86 || \$2 > 100 {exit 1}'"
"$sim" sample coherent --energy 30 --count 100 --clock 00:00:00 >"$work/out"
check "100 coherent samples" sample_rows "$work/out" 100 30
check "coherent keeps the energy" bash -c "tail -n +2 '$work/out' | awk -F, '\$2 != 30 {exit 1}'"
# The generator: --clock the program's own, drawing the rows it always has
# from the shipped data; --seed, or neither, the fine one, whose 53-bit
# numbers give nearly every sample a cos theta of its own where the
# program's 16 384 values cannot. Standard error says which drew.
distinct_cos() { tail -n +2 "$1" | cut -d, -f1 | sort -u | wc -l; }
"$sim" sample coherent --energy 30 --count 1000 --clock 00:00:00 >"$work/out" 2>"$work/err"
check "sample --clock: the program's rows" bash -c "sha256sum <'$work/out' | grep -q '^eac0ce56435739ca10f5d60fa4ddd5ee394aed4d8278b8891db48e8c7981df68 '"
check "sample --clock: said" grep -qx "quentra-sim: sample drew from the program's own generator, warmed up at 00:00:00" "$work/err"
"$sim" sample incoherent --energy 100 --count 1000 --clock 12:34:56 >"$work/out" 2>/dev/null
check "sample --clock, incoherent: the program's rows" bash -c "sha256sum <'$work/out' | grep -q '^8c3f7f66569519abfe6761fb82212ff0dc420663ae7d66202d124024c7dd67b2 '"
"$sim" sample coherent --energy 30 --count 20000 --clock 00:00:00 >"$work/prog" 2>/dev/null
"$sim" sample coherent --energy 30 --count 20000 --seed 7 >"$work/fine" 2>"$work/err"
check "sample --clock: at most 16384 values of cos theta" [ "$(distinct_cos "$work/prog")" -le 16384 ]
check "sample --seed: 53-bit values of cos theta" [ "$(distinct_cos "$work/fine")" -ge 19990 ]
check "sample --seed: said" grep -qx "quentra-sim: sample drew from the fine generator, seed 7" "$work/err"
check "sample --seed: 20000 coherent samples" sample_rows "$work/fine" 20000 30
"$sim" sample coherent --energy 30 --count 100 --seed 7 >"$work/fine100" 2>/dev/null
check "sample --seed: a shorter count is the longer one's start" cmp -s "$work/fine100" <(head -101 "$work/fine")
"$sim" sample incoherent --energy 100 --count 100 >"$work/out" 2>"$work/err"
seed=$(sed -n 's/^quentra-sim: sample drew from the fine generator, seed \([0-9]*\) (from the system.s entropy; --seed \1 repeats the samples)$/\1/p' "$work/err")
check "sample without --seed: the fine generator, its seed said" [ -n "$seed" ]
"$sim" sample incoherent --energy 100 --count 100 --seed "${seed:-0}" >"$work/again" 2>/dev/null
check "sample without --seed: the seed said repeats it" cmp -s "$work/out" "$work/again"
check "sample: --seed with --clock" status_is 2 "$sim" sample coherent --energy 30 --seed 1 --clock 00:00:00
check "sample: --seed with --clock, said" grep -q '^quentra-sim: --clock and --seed do not go together' "$work/err"
check "sample: a seed that is no number" status_is 2 "$sim" sample coherent --energy 30 --seed x
# The row check itself, on what a broken sampler could print.
printf 'cos_theta,energy_keV\n' >"$work/rows"
check "rows: the header alone is refused" fails sample_rows "$work/rows" 1 30
while IFS= read -r row; do
  printf 'cos_theta,energy_keV\n0.5,30\n%s\n' "$row" >"$work/rows"
  check "rows: '$row' is refused" fails sample_rows "$work/rows" 2 30
done <<'ROWS'
1.5,30
-1.0001,30
0.5,0
0.5,30.5
0.5,-2
0.5
0.5,30,1
nan,30
0.5,abc
ROWS
printf 'cos_theta,energy_keV\n-1,30\n1,1e-3\n' >"$work/rows_ok"
check "rows: the ends of the ranges pass" sample_rows "$work/rows_ok" 2 30
check "rows: one short of the count is refused" fails sample_rows "$work/rows_ok" 3 30

# Scatter tallies after the counters; they agree with the counters.
"$sim" run --photons 3000 --clock 12:34:56 --exit-spectrum "$work/x.csv" >"$work/out"
value() { grep "^$1: " "$work/out" | cut -d' ' -f2; }
check "exit primaries are the transmitted photons" [ "$(value exit_primary)" = "$(value transmitted)" ]
check "every photon ends once" bash -c "[ \$(( $(value photoelectric) + $(value exit_primary) + $(value exit_single_incoherent) + $(value exit_single_coherent) + $(value exit_multiple) + $(value left_entrance_face) + $(value left_sides) )) -eq 3000 ]"
check "exit spectrum header" bash -c "head -1 '$work/x.csv' | grep -qx 'bin,energy_keV,primary,primary_standard_error,single_incoherent,single_incoherent_standard_error,single_coherent,single_coherent_standard_error,multiple,multiple_standard_error'"
check "exit spectrum errors are binomial" bash -c "tail -n +2 '$work/x.csv' | awk -F, '{ for (k = 3; k <= 9; k += 2) if (\$(k + 1) != sprintf(\"%.1f\", sqrt(\$k * (3000 - \$k) / 2999))) exit 1 }'"
check "exit spectrum adds up" bash -c "[ \$(tail -n +2 '$work/x.csv' | awk -F, '{s+=\$3+\$5+\$7+\$9} END {print s}') -eq $(( $(value exit_primary) + $(value exit_single_incoherent) + $(value exit_single_coherent) + $(value exit_multiple) )) ]"
"$sim" run --photons 3000 --clock 12:34:56 >"$work/out2"
check "tallies change no counter" bash -c "head -5 '$work/out' | cmp -s - <(head -5 '$work/out2')"
# The ratio needs primaries at the exit face: with scatter but no primary it
# is inf, with nothing there at all undefined; never a number that reads as
# "no scatter".
"$sim" run --photons 400 --kv 40 --inherent 2.5 --al 0 --seed 1 >"$work/out"
check "soft beam: no primary at the exit face" grep -qx 'exit_primary: 0 ± 0.0' "$work/out"
check "soft beam: scatter but no primary is inf" grep -qx 'exit_scatter_to_primary: inf ± undefined' "$work/out"
"$sim" run --photons 0 --clock 12:34:56 >"$work/out"
check "no photon: the ratio is undefined" grep -qx 'exit_scatter_to_primary: undefined ± undefined' "$work/out"

# Seeded runs: reproducible, the same on any number of threads.
"$sim" run --photons 4000 --seed 7 --threads 3 >"$work/s1"
"$sim" run --photons 4000 --seed 7 --threads 7 >"$work/s2"
"$sim" run --photons 4000 --seed 8 --threads 3 >"$work/s3"
check "same seed, same run on other threads" cmp -s "$work/s1" "$work/s2"
check "another seed, another run" bash -c "! cmp -s '$work/s1' '$work/s3'"
check "threads share out every photon" grep -qx 'incident: 4000' "$work/s1"
check "seed text is a usage error" status_is 2 "$sim" run --seed abc
check "negative seed is a usage error" status_is 2 "$sim" run --seed -1
check "zero threads is a usage error" status_is 2 "$sim" run --seed 1 --threads 0
check "threads with a clock" status_is 2 "$sim" run --threads 2 --clock 00:00:00
check "tracks with threads" status_is 2 "$sim" run --seed 1 --threads 2 --tracks "$work/t2.csv"
# Until precise: whole rounds of 262144 photons, the same on any threads;
# a rule the photons run out before is a failure, with every output written.
"$sim" run --seed 5 --until transmitted=0.015 --threads 3 --json "$work/u1.json" >"$work/u1"
check "until: met after two rounds" grep -q '^incident: 524288\b' "$work/u1"
"$sim" run --seed 5 --until transmitted=0.015 --json "$work/u2.json" >"$work/u2"
check "until: the same on one thread" cmp -s "$work/u1.json" "$work/u2.json"
check "until: recorded" grep -q '"met": true' "$work/u1.json"
check "until: unmet is status 1" status_is 1 "$sim" run --seed 5 --until transmitted=0.015 --photons 300000 --json "$work/u3.json"
check "until: unmet is said" grep -q "^quentra-sim: --until transmitted=0.015 not met: its relative standard error is .* after 300000 photons, the most --photons allows$" "$work/err"
check "until: unmet still writes its result" grep -q '"met": false' "$work/u3.json"
# A ratio's rule met on a handful of primaries (25 kV, REL 0.5: six of them
# after three rounds) warns on standard error, naming the rule and the
# count, and the run stands as it is: status 0, its result met. A rule met
# on thousands (100 kV, REL 0.05) says nothing.
"$sim" run --kv 25 --seed 1 --until exit_scatter_to_primary=0.5 --json "$work/u4.json" >"$work/out" 2>"$work/err"
check "until: a ratio met on few events is a success" [ $? -eq 0 ]
check "until: a ratio met on few events is recorded as met" grep -q '"met": true' "$work/u4.json"
check "until: a ratio met on few events warns" grep -qx "quentra-sim: warning: --until exit_scatter_to_primary=0.5 was met on 6 primary photons at the exit face, fewer than the 100 a ratio wants: .*; ask for a smaller REL" "$work/err"
check "until: the warning is all it says" [ "$(wc -l <"$work/err")" -eq 1 ]
"$sim" run --kv 25 --seed 1 --until exit_energy_scatter_to_primary=0.5 >/dev/null 2>"$work/err"
check "until: the energy ratio warns too" grep -q "^quentra-sim: warning: --until exit_energy_scatter_to_primary=0.5 was met on [0-9]* primary photons" "$work/err"
"$sim" run --seed 1 --until exit_scatter_to_primary=0.05 >"$work/out" 2>"$work/err"
check "until: a well-converged ratio is a success" [ $? -eq 0 ]
check "until: a well-converged ratio says nothing" [ ! -s "$work/err" ]
"$sim" run --kv 25 --seed 1 --until transmitted=0.5 >/dev/null 2>"$work/err"
check "until: a count met on few events says nothing" [ ! -s "$work/err" ]
# A long figure's rule is shown whole, its REL too.
"$sim" run --seed 5 --until energy_leaving_entrance_face_per_photon_keV=0.0001 --photons 1000 >/dev/null 2>"$work/err"
check "until: a long rule unmet is shown whole" grep -q "^quentra-sim: --until energy_leaving_entrance_face_per_photon_keV=0.0001 not met: .* after 1000 photons, the most --photons allows$" "$work/err"
check "until: an unknown figure" status_is 2 "$sim" run --until nosuch=0.1
check "until: an unknown figure is named" grep -q '^quentra-sim: --until: no figure "nosuch" to run until; the figures are transmitted, ' "$work/err"
check "more photons than one run takes" status_is 1 "$sim" run --seed 1 --photons 1e19
check "more photons than one run takes: said" grep -qF -- '--photons: at most 4611686018427387904 photons in one run, not "1e19"' "$work/err"

# Photon counts beyond what the program's batch can count: it counts in a
# double, which stops advancing at 2^53, so the run never ends; nor does a
# run of the fine generator of 2^62 photons. Each run is interrupted after a
# while and must still be running then.
cases=("2e19 --clock 00:00:00" "1e400 --clock 00:00:00" "9007199254740992 --clock 00:00:00"
       "4611686018427387904 --seed 1 --threads 2")
for i in "${!cases[@]}"; do
  # shellcheck disable=SC2086
  (timeout --preserve-status -s INT 2 "$sim" run --photons ${cases[$i]} >"$work/big$i" 2>"$work/bigerr$i"
   echo $? >"$work/bigstatus$i") &
done
wait
for i in "${!cases[@]}"; do
  check "photons ${cases[$i]}: still running when interrupted, nothing printed" \
    bash -c "[ \$(cat '$work/bigstatus$i') -eq 130 ] && [ ! -s '$work/big$i' ] && grep -qx 'quentra-sim: interrupted' '$work/bigerr$i'"
done

# A thread that cannot be started is an error, not an abort; the threads
# already started are stopped and joined. (Skipped where the limit stops
# even a small run, as under AddressSanitizer.)
limit=1000000  # KiB of address space: far less than 1000 thread stacks
if (ulimit -v $limit && exec "$sim" run --photons 10 --seed 1 --threads 2) >/dev/null 2>&1; then
  (ulimit -v $limit && exec "$sim" run --photons 1000 --seed 1 --threads 1000) >"$work/out" 2>"$work/err"
  status=$?
  check "thread start failure exits 1" [ $status -eq 1 ]
  check "thread start failure says so in one line" bash -c "[ \$(wc -l <'$work/err') -eq 1 ] && grep -q 'could not start' '$work/err'"
  check "thread start failure prints no outcome" [ ! -s "$work/out" ]
fi

# The picture of a run: a PNG, and the same counters as without it.
if "$sim" run --photons 30 --clock 12:34:56 --picture "$work/p.png" >"$work/pic" 2>"$work/err"; then
  check "picture is a PNG" bash -c "head -c 8 '$work/p.png' | od -An -tx1 | tr -d ' \n' | grep -qx 89504e470d0a1a0a"
  "$sim" run --photons 30 --clock 12:34:56 >"$work/nopic"
  check "picture changes no counter" cmp -s "$work/pic" "$work/nopic"
  check "unwritable picture" status_is 1 "$sim" run --picture "$work/no/such/dir/p.png"
  # Without its picture module beside it, the tool still runs; only a
  # picture is refused, with where it looked, and nothing is written.
  mkdir -p "$work/alone" && cp "$sim" "$work/alone/"
  alone="$work/alone/$(basename "$sim")"
  check "runs without the picture module" bash -c "'$alone' run --data '$data' --photons 30 --clock 12:34:56 | cmp -s - '$work/nopic'"
  check "picture without its module exits 1" status_is 1 "$alone" run --data "$data" --photons 3 --picture "$work/alone.png"
  "$alone" run --data "$data" --photons 3 --picture "$work/alone.png" 2>"$work/err" >/dev/null
  check "picture without its module says where it looked" grep -q "no picture output: .*$work/alone/quentra_picture.so" "$work/err"
  check "picture without its module writes nothing" [ ! -e "$work/alone.png" ]
else
  check "picture output missing only without Qt" grep -q "no picture output" "$work/err"
fi

# Refusals and wrong arguments.
check "no command is a usage error" status_is 2 "$sim"
check "unknown option is a usage error" status_is 2 "$sim" run --bogus 1
# Any clock that is not hh:mm:ss is refused, the empty one too: it would
# silently stand for the local time.
for clock in 25:00:00 12:60:00 12:34:61 1:02:03 12:34 "12:34:56 " ""; do
  check "clock \"$clock\" refused by run" status_is 2 "$sim" run --clock "$clock"
  check "clock \"$clock\" refused by sample" status_is 2 "$sim" sample coherent --energy 50 --clock "$clock"
done
# The leap second, as the local time may read: a clock a run may record,
# so one that it takes and that merge reads back.
check "clock 23:59:60 taken by run" status_is 0 "$sim" run --photons 5 --clock 23:59:60 --json "$work/leap.json"
check "clock 23:59:60: another warm-up than 23:59:59" \
  bash -c "[ \"\$('$sim' run --photons 50 --clock 23:59:60)\" != \"\$('$sim' run --photons 50 --clock 23:59:59)\" ]"
check "clock 23:59:60 read back by merge" status_is 0 "$sim" merge "$work/leap.json"
check "option without value" status_is 2 "$sim" run --photons
# What a user typed is quoted with the bytes a terminal would act on
# escaped, in every usage error that shows it.
esc=$'\e]0;x\a\r'
typed=(
  "run --bogus$esc 1" "run --photons 1 --photons$esc" "run --clock 1$esc" "run --seed 1$esc"
  "run --seed 1 --threads 2$esc" "run --seed 1 --first-photon 1$esc" "run extra$esc"
  "sample coherent --energy 5$esc" "sample coherent --energy 50 --count 1$esc" "bogus$esc"
)
for t in "${typed[@]}"; do
  read -r -a words <<<"$t"
  check "${t//$esc/<esc>}: usage error" status_is 2 "$sim" "${words[@]}"
  check "${t//$esc/<esc>}: shown escaped" grep -qF '\x1b]0;x\x07\x0d' "$work/err"
  check "${t//$esc/<esc>}: no raw control byte" bash -c "! grep -q \$'[\\x01-\\x09\\x0b-\\x1f]' '$work/err'"
done
check "sample without energy" status_is 2 "$sim" sample coherent
check "sample energy text" status_is 2 "$sim" sample coherent --energy abc
check "sample count zero" status_is 2 "$sim" sample coherent --energy 50 --count 0
check "sample energy out of range" status_is 1 "$sim" sample coherent --energy 200
check "low voltage refused" status_is 1 "$sim" run --kv 4.9
check "refusal message" grep -qx 'quentra-sim: the tube settings give no photons at or above 5 keV' "$work/err"
check "voltage text refused" status_is 1 "$sim" spectrum --kv abc
# A thickness below zero is refused in every filter option, however little;
# zero, written either way, is no filter.
only_filter() {  # only_filter OPTION VALUE: the spectrum behind that filter alone
  local args=() o
  for o in inherent al cu; do
    if [ "$o" = "$1" ]; then args+=(--"$o" "$2"); else args+=(--"$o" 0); fi
  done
  "$sim" spectrum "${args[@]}"
}
"$sim" spectrum --inherent 0 --al 0 --cu 0 >"$work/unfiltered.csv"
for option in inherent al cu; do
  for value in -1.05 -1.01 -1 -0.001; do
    check "--$option $value refused" status_is 1 only_filter $option $value
    check "--$option $value named" grep -qx "quentra-sim: --$option: the filtration must not be negative, not \"$value\"" "$work/err"
  done
  for value in 0 -0 -0.0; do
    only_filter $option $value >"$work/filtered.csv"
    check "--$option $value is no filter" cmp -s "$work/filtered.csv" "$work/unfiltered.csv"
  done
  only_filter $option 1 >"$work/filtered.csv"
  check "--$option 1 filters" bash -c "! cmp -s '$work/filtered.csv' '$work/unfiltered.csv'"
done
check "negative filtration refused by run" status_is 1 "$sim" run --cu -1
check "run names the option" grep -qx 'quentra-sim: --cu: the filtration must not be negative, not "-1"' "$work/err"
# A negative photon count is a mistake, refused before anything is written;
# zero, written either way, is an empty run.
for value in -5 -0.5 "-1e3 photons"; do
  check "--photons $value refused" status_is 1 "$sim" run --photons "$value" --json "$work/neg.json"
  check "--photons $value named" grep -qx "quentra-sim: --photons: the count must not be negative, not \"$value\"" "$work/err"
  check "--photons $value wrote nothing" [ ! -e "$work/neg.json" ]
done
for value in 0 -0 -0.0; do
  check "--photons $value is an empty run" bash -c "'$sim' run --photons '$value' | grep -qx 'incident: 0'"
done
check "missing data folder" status_is 1 "$sim" run --data "$work/nowhere"
check "missing data names the file" grep -q "nowhere/ICRU.dat" "$work/err"
check "message is one line" bash -c "[ \$(wc -l <'$work/err') -eq 1 ]"
mkdir "$work/bad"
cp "$data"/*.dat "$work/bad/"
head -c 2000 "$data/Copper.dat" >"$work/bad/Copper.dat"
check "short data file refused" status_is 1 "$sim" spectrum --data "$work/bad"
check "short file names Copper.dat" grep -q "Copper.dat: the file ends" "$work/err"
check "unwritable tracks file" status_is 1 "$sim" run --tracks "$work/no/such/dir/t.csv"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
