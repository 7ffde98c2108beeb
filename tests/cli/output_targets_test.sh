#!/usr/bin/env bash
# Where the outputs of `quentra-sim run` and `merge` may go. A device or a
# FIFO is written in place and stays what it was; an output without a name,
# over a data file of the run or over a file the user may not write is
# refused before anything is computed; every failure gives the system's
# reason. Once as the user running the tests (root in CI) and once as an
# ordinary user where one can be taken on.
set -uo pipefail
sim=$1
data=$2
source "$(dirname "$0")/check_lib.sh"
cd "$work"

run=(run --photons 300 --clock 12:34:56)
options=(tracks histogram exit-spectrum json)
"$sim" "${run[@]}" --picture probe.png >/dev/null 2>&1 && options+=(picture)
for o in "${options[@]}"; do "$sim" "${run[@]}" --"$o" "ref.$o" >/dev/null; done
root=false
[ "$(id -u)" -eq 0 ] && root=true

# A FIFO is written in place, read by a reader that is there before the run
# or comes later; with no reader at all the run waits, as the shell does,
# and an interrupt ends the wait.
mkfifo fifo
for o in "${options[@]}"; do
  timeout 30 cat fifo >got &
  reader=$!
  check "--$o onto a FIFO with a reader exits 0" status_is 0 timeout 30 "$sim" "${run[@]}" --"$o" fifo
  wait $reader
  check "--$o onto a FIFO: the reader gets the output" cmp -s got "ref.$o"
  check "--$o onto a FIFO: still a FIFO" [ -p fifo ]
done
(sleep 1 && timeout 30 cat fifo >late) &
reader=$!
check "a FIFO whose reader comes later exits 0" status_is 0 timeout 30 "$sim" "${run[@]}" --json fifo
wait $reader
check "a FIFO whose reader comes later gets the output" cmp -s late ref.json
# A refused run sends its reader nothing. The reader is there before the
# run, open without waiting (the shell's own, opened while a second
# descriptor briefly writes), and reads once the run has ended: what the run
# wrote, if anything, then the end, as no writer is left. A reader waiting
# for a writer would wait in vain, as the refused run never opens the FIFO.
exec 4<>fifo 3<fifo 4>&-
check "a refused run onto a FIFO exits 1" status_is 1 timeout 30 "$sim" run --kv 3 --tracks fifo 3<&-
cat <&3 >refused
exec 3<&-
check "a refused run onto a FIFO sends nothing" [ ! -s refused ]
# A reader that goes before the end: the write fails with the reason, and
# the other outputs' temporary files go too.
timeout 30 head -c 10 fifo >/dev/null &
check "a FIFO whose reader goes exits 1" status_is 1 timeout 30 "$sim" run --photons 2000 --tracks fifo --histogram left
check "a FIFO whose reader goes: says why" grep -qx "quentra-sim: fifo: writing failed (Broken pipe)" err
check "a FIFO whose reader goes: no other output" bash -c '[ -z "$(ls -A | grep left)" ]'
wait
# /dev/stdout onto a pipe names no file: it is written in place too.
"$sim" "${run[@]}" --json /dev/stdout 2>err | cat >piped
check "--json /dev/stdout onto a pipe exits 0" [ "${PIPESTATUS[0]}" -eq 0 ]
check "--json /dev/stdout onto a pipe: the output, then the counters" \
  bash -c 'head -c "$(stat -c %s ref.json)" piped | cmp -s - ref.json && tail -1 piped | grep -q energy_leaving_sides'
# A name of one of this process's descriptors is written through that
# descriptor, in place: a file opened by `>>` keeps what it held, and what is
# printed there after follows the output.
size=$(stat -c %s ref.json)
for name in /dev/stdout /dev/stderr /dev/fd/3 /proc/self/fd/3; do
  printf 'keep\n' >log
  case $name in
    /dev/stdout) "$sim" "${run[@]}" --json "$name" >>log 2>err ;;
    /dev/stderr) "$sim" "${run[@]}" --json "$name" 2>>log >out ;;
    *) "$sim" "${run[@]}" --json "$name" 3>>log >out 2>err ;;
  esac
  check "--json $name onto a file opened by >>: exits 0" [ $? -eq 0 ]
  check "--json $name onto a file opened by >>: what it held, then the output" \
    bash -c "{ echo keep; cat ref.json; } | cmp -s - <(head -c $((size + 5)) log)"
done
check "--json /dev/stdout onto a file opened by >>: the counters follow" \
  bash -c "printf 'keep\n' >log && '$sim' ${run[*]} --json /dev/stdout >>log && tail -1 log | grep -q energy_leaving_sides"
check "--json onto a descriptor that is not open: exits 1" status_is 1 "$sim" "${run[@]}" --json /dev/fd/7 7>&-
check "--json onto a descriptor that is not open: says why" \
  grep -qx "quentra-sim: /dev/fd/7: cannot be written (Bad file descriptor)" err
cp ref.histogram reading
check "--json onto a descriptor open for reading: exits 1" status_is 1 "$sim" "${run[@]}" --json /dev/fd/3 3<reading
check "--json onto a descriptor open for reading: says why, file unchanged" \
  bash -c 'grep -qx "quentra-sim: /dev/fd/3: cannot be written (Bad file descriptor)" err && cmp -s reading ref.histogram'
# The file that standard output goes to, named as a file, would be replaced
# under the counters; two names of one descriptor would mix two outputs.
printf 'keep\n' >log
"$sim" "${run[@]}" --json log >>log 2>err
check "--json onto the file standard output goes to: usage error" [ $? -eq 2 ]
check "--json onto the file standard output goes to: says so, file kept" \
  bash -c 'grep -q "is the file standard output goes to" err && [ "$(cat log)" = keep ]'
"$sim" "${run[@]}" --json /dev/stdout --histogram /dev/stderr >log 2>&1
check "/dev/stdout and /dev/stderr onto one file: usage error" [ $? -eq 2 ]

timeout --preserve-status -s INT 2 "$sim" "${run[@]}" --json fifo --histogram waited >/dev/null 2>err
check "a FIFO without a reader: interrupted while waiting, exits 130" [ $? -eq 130 ]
check "a FIFO without a reader: says interrupted" grep -qx 'quentra-sim: interrupted' err
check "a FIFO without a reader: still a FIFO, no other output" bash -c '[ -p fifo ] && [ -z "$(ls -A | grep waited)" ]'

# Device nodes: as root, copies of /dev/null and /dev/full, so that a fault
# cannot replace the system's own; otherwise the system's, which an ordinary
# user could not replace anyway.
null=/dev/null full=/dev/full
if $root; then
  if mknod null c 1 3 2>/dev/null && mknod full c 1 7 2>/dev/null; then
    null=$work/null full=$work/full
  else
    echo "SKIPPED: device nodes as root (mknod not allowed here)"
    null="" full=""
  fi
fi
devices() {  # LABEL RUNNER...: every output onto the null and the full device
  local label=$1
  shift
  for o in "${options[@]}"; do
    check "$label: --$o onto $null exits 0" status_is 0 "$@" "$sim" "${run[@]}" --"$o" "$null"
    check "$label: --$o onto $null: still a device" [ -c "$null" ]
    check "$label: --$o onto $full exits 1" status_is 1 "$@" "$sim" "${run[@]}" --"$o" "$full"
    check "$label: --$o onto $full: says why" grep -qF "$full: writing failed (No space left on device)" "$work/err"
    check "$label: --$o onto $full: still a device" [ -c "$full" ]
  done
  local all=()
  for o in "${options[@]}"; do all+=(--"$o" "$null"); done
  check "$label: every output at once onto $null exits 0" status_is 0 "$@" "$sim" "${run[@]}" "${all[@]}"
  check "$label: merge --json onto $null exits 0" status_is 0 "$@" "$sim" merge "$work/ref.json" --json "$null"
  check "$label: merge --json onto $null: still a device" [ -c "$null" ]
  check "$label: merge --json onto $full exits 1" status_is 1 "$@" "$sim" merge "$work/ref.json" --json "$full"
  check "$label: merge --json onto $full: says why" grep -qF "$full: writing failed (No space left on device)" "$work/err"
}
[ -n "$null" ] && devices "$(id -un)" env

# An empty name is a usage error that names the option.
for o in "${options[@]}"; do
  check "--$o \"\": usage error" status_is 2 "$sim" "${run[@]}" --"$o" ""
  check "--$o \"\": names the option" grep -q -- "--$o wants a file name" err
done
check "merge --json \"\": usage error" status_is 2 "$sim" merge ref.json --json ""
check "merge --json \"\": names the option" grep -q -- "--json wants a file name" err

# An output onto a data file of the run is a usage error, however the path
# reaches the file; the data stay as they were.
mkdir dd
cp "$data"/*.dat dd/
ln -s dd/ICRU.dat tissue-link
ln dd/Tungsten.dat tungsten-hardlink
(cd dd && sha256sum ./*.dat >../dd.sums)
clashes=(
  "histogram|dd/ICRU.dat"
  "json|dd/../dd/Aluminum.dat"
  "tracks|tissue-link"
  "exit-spectrum|tungsten-hardlink"
  "json|$work/dd/Copper.dat"
  "json|dd/Air.dat"
  "histogram|dd/./Air.dat"
)
[[ " ${options[*]} " == *" picture "* ]] && clashes+=("picture|./dd/Copper.dat")
for c in "${clashes[@]}"; do
  o=${c%%|*} path=${c#*|}
  check "--$o $path over a data file: usage error" status_is 2 "$sim" "${run[@]}" --data dd --"$o" "$path"
  check "--$o $path over a data file: says so" grep -q "one of the data folder's files" err
  check "--$o $path over a data file: data unchanged" bash -c "cd dd && sha256sum -c --quiet ../dd.sums"
done

# A file that cannot be written fails with the system's reason: a full disk
# (a tiny file system, as root), with the old file kept and no temporary
# file left.
if $root && mkdir tiny && mount -t tmpfs -o size=32k tmpfs tiny 2>/dev/null; then
  echo old >tiny/tracks.csv
  check "a full disk exits 1" status_is 1 "$sim" "${run[@]}" --tracks tiny/tracks.csv
  check "a full disk says why" grep -qx "quentra-sim: tiny/tracks.csv: writing failed (No space left on device)" err
  check "a full disk keeps the old file, nothing beside it" bash -c '[ "$(cat tiny/tracks.csv)" = old ] && [ "$(ls -A tiny)" = tracks.csv ]'
  umount tiny
else
  echo "SKIPPED: a full disk on a tiny tmpfs (needs root and mount)"
fi
check "a missing folder says why" status_is 1 "$sim" "${run[@]}" --json nowhere/x.json
check "a missing folder says why: message" grep -qx "quentra-sim: nowhere/x.json: cannot be written (No such file or directory)" err
# Any name that the folder takes, up to its longest, is written: the hidden
# temporary name beside it fits too. One byte more is the system's refusal.
for n in 247 248 251 254 255; do
  long=$(printf "%${n}s" "" | tr " " L)
  check "a name of $n bytes: exits 0" status_is 0 "$sim" "${run[@]}" --histogram "$long"
  check "a name of $n bytes: written, nothing beside it" \
    bash -c "cmp -s '$long' ref.histogram && [ -z \"\$(ls -A | grep '^\.L')\" ]"
  rm -f "$long"
done
long=$(printf "%256s" "" | tr " " L)
check "a name of 256 bytes: exits 1" status_is 1 "$sim" "${run[@]}" --histogram "$long"
check "a name of 256 bytes: says why" grep -qx "quentra-sim: $long: cannot be written (File name too long)" err
# A failure on standard output gives the system's reason, for every command.
stdout_commands=(
  "${run[*]}"
  "spectrum --quality"
  "merge ref.json"
  "sample coherent --energy 50 --count 10"
  "validate"
)
for c in "${stdout_commands[@]}"; do
  read -ra words <<<"$c"
  check "$c onto a full standard output: exits 1" status_is 1 bash -c '"$@" >/dev/full' - "$sim" "${words[@]}"
  check "$c onto a full standard output: says why" \
    grep -qx "quentra-sim: writing to standard output failed (No space left on device)" err
done
# A name that a terminal would act on is shown escaped, on one line.
for o in tracks json; do
  check "--$o with control bytes in its name: exits 1" status_is 1 "$sim" "${run[@]}" --"$o" $'no\e[2J\r\nwhere/x'
  check "--$o with control bytes in its name: escaped" \
    grep -qxF 'quentra-sim: "no\x1b[2J\x0d\x0awhere/x": cannot be written (No such file or directory)' err
done
check "two outputs with control bytes in one name: escaped" \
  status_is 2 "$sim" "${run[@]}" --tracks $'a\ab' --histogram $'./a\ab'
check "two outputs with control bytes in one name: escaped, no raw byte" \
  bash -c "grep -qF -e '--tracks \"a\\x07b\" and --histogram \"./a\\x07b\" name the same file' err && ! grep -q \$'\\a' err"

# Root may write any file, as the shell may: a read-only file is replaced
# and keeps its permissions.
if $root; then
  echo old >readonly
  chmod 444 readonly
  check "root replaces a read-only file" status_is 0 "$sim" "${run[@]}" --histogram readonly
  check "root replaces a read-only file: written, still r--r--r--" \
    bash -c '[ "$(stat -c %a readonly)" = 444 ] && cmp -s readonly ref.histogram'
fi

# An ordinary user: the system's devices are written in place, not refused;
# a file the user may not write is refused at once, before the run, although
# the folder would let a new file take its place.
as_user=()
if $root; then
  for try in "setpriv --reuid=nobody --regid=nogroup --clear-groups --" "runuser -u nobody --"; do
    read -ra candidate <<<"$try"
    # A run, not only --version: the data files must be readable as nobody
    # too (they are not under a home folder closed to others).
    if (cd / && "${candidate[@]}" "$sim" run --photons 1 --clock 12:34:56 >/dev/null 2>&1); then
      as_user=("${candidate[@]}")
      break
    fi
  done
else
  as_user=(env)
fi
if [ ${#as_user[@]} -eq 0 ]; then
  echo "SKIPPED: the ordinary-user cases (neither setpriv nor runuser can make a run of $sim as nobody)"
else
  chmod 711 "$work"
  mkdir -m 777 user
  cd user
  if $root; then
    null=/dev/null full=/dev/full
    devices "ordinary user" "${as_user[@]}"
  fi
  "${as_user[@]}" bash -c 'echo old >own && chmod 444 own'
  readonly_files=(own)
  if $root; then
    echo old >roots
    readonly_files+=(roots)
  fi
  for f in "${readonly_files[@]}"; do
    for o in "${options[@]}"; do
      check "ordinary user, --$o onto $f: exits 1 at once" \
        status_is 1 "${as_user[@]}" timeout 20 "$sim" run --photons 1e12 --"$o" "$f"
      check "ordinary user, --$o onto $f: says why" grep -qx "quentra-sim: $f: cannot be written (Permission denied)" "$work/err"
      check "ordinary user, --$o onto $f: unchanged, nothing beside it" \
        bash -c "[ \"\$(cat $f)\" = old ] && [ -z \"\$(ls -A | grep -v -e '^own\$' -e '^roots\$')\" ]"
    done
    check "ordinary user, merge --json onto $f: exits 1" \
      status_is 1 "${as_user[@]}" "$sim" merge "$work/ref.json" --json "$f"
    check "ordinary user, merge --json onto $f: says why" grep -qx "quentra-sim: $f: cannot be written (Permission denied)" "$work/err"
  done
  # A folder that the user cannot write cannot take the new file, whether
  # one is there already (writable or not) or not.
  mkdir closed
  echo old >closed/open
  chmod 666 closed/open
  chmod 555 closed
  for f in closed/open closed/new; do
    check "ordinary user, --json into a closed folder ($f): exits 1" status_is 1 "${as_user[@]}" "$sim" "${run[@]}" --json "$f"
    check "ordinary user, --json into a closed folder ($f): blames the folder" \
      grep -qx "quentra-sim: $f: cannot be written: its folder closed cannot take a new file (Permission denied)" "$work/err"
  done
  check "ordinary user, a closed folder: unchanged" bash -c '[ "$(cat closed/open)" = old ] && [ "$(ls -A closed)" = open ]'
  chmod 755 closed
  # In a sticky folder only the file's owner (or the folder's) may replace
  # it, however writable it is: refused at once, not after the run.
  if $root; then
    mkdir -m 1777 sticky
    echo old >sticky/theirs
    chmod 666 sticky/theirs
    for o in "${options[@]}"; do
      check "ordinary user, --$o onto another's file in a sticky folder: exits 1 at once" \
        status_is 1 "${as_user[@]}" timeout 5 "$sim" run --photons 1e12 --"$o" sticky/theirs
      check "ordinary user, --$o onto another's file in a sticky folder: says why" grep -qx \
        "quentra-sim: sticky/theirs: cannot be replaced: it belongs to another user, in the sticky folder sticky (Operation not permitted)" \
        "$work/err"
    done
    check "ordinary user, a sticky folder: unchanged, nothing beside it" \
      bash -c '[ "$(cat sticky/theirs)" = old ] && [ "$(ls -A sticky)" = theirs ]'
    "${as_user[@]}" bash -c 'echo old >sticky/mine'
    check "ordinary user, onto their own file in a sticky folder: exits 0" \
      status_is 0 "${as_user[@]}" "$sim" "${run[@]}" --histogram sticky/mine
    check "ordinary user, onto their own file in a sticky folder: written" cmp -s sticky/mine "$work/ref.histogram"
  fi
  cd "$work"
fi

# merge --json onto one of the results it adds up, which would lose that
# part, or onto a data file of the folder it finds (here that of a copy of
# the program with its data installed beside it) is a usage error, however
# the path reaches the file; nothing is written.
"$sim" run --photons 300 --seed 5 --json part0.json >/dev/null
"$sim" run --photons 300 --seed 5 --first-photon 300 --json part1.json >/dev/null
mkdir -p inst/bin inst/share/quentra
cp "$sim" inst/bin/quentra-sim
cp "$data"/*.dat inst/share/quentra/
ln -s part1.json part-link
ln part0.json part-hardlink
sha256sum part0.json part1.json inst/share/quentra/*.dat >merge.sums
merge_clashes=(
  "results to add up|part0.json"
  "results to add up|./part1.json"
  "results to add up|dd/../part0.json"
  "results to add up|part-link"
  "results to add up|part-hardlink"
  "results to add up|$work/part1.json"
  "data folder's files|inst/share/quentra/ICRU.dat"
  "data folder's files|inst/bin/../share/quentra/Air.dat"
)
for c in "${merge_clashes[@]}"; do
  what=${c%%|*} path=${c#*|}
  check "merge --json $path: usage error" status_is 2 inst/bin/quentra-sim merge part0.json part1.json --json "$path"
  check "merge --json $path: says so" grep -q -- "--json .* is .*, one of the $what\$" err
  check "merge --json $path: nothing written" \
    bash -c 'sha256sum -c --quiet merge.sums >/dev/null 2>&1 && [ -z "$(ls -A . inst/share/quentra | grep "^\.[^:]")" ]'
done
check "the parts still merge" status_is 0 inst/bin/quentra-sim merge part0.json part1.json --json sum.json
# A character device read and written loses nothing: merge goes on to read it
# (and finds no result there).
check "merge /dev/null --json /dev/null: no clash, a file that is no result" status_is 1 "$sim" merge /dev/null --json /dev/null
check "merge /dev/null --json /dev/null: names the input" grep -q '^quentra-sim: /dev/null: ' err

# The counters are printed before the files are put in place: a standard
# output that fails (full, or its reader gone, ending the program by SIGPIPE
# or, where that is ignored, with the reason) fails the command and leaves
# the files of the run before, with nothing beside them.
cat >stdout_to.py <<'EOF'
import os, signal, subprocess, sys
how, command = sys.argv[1], sys.argv[2:]
if how == "full":
    out = os.open("/dev/full", os.O_WRONLY)
else:
    reader, out = os.pipe()
    os.close(reader)
ignore = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if how == "gone-ignored" else None
status = subprocess.call(command, stdout=out, preexec_fn=ignore)
sys.exit(128 - status if status < 0 else status)  # as the shell gives a signal's end
EOF
mkdir printing
stdout_failures=(
  "full|1|No space left on device"
  "gone|141|"
  "gone-ignored|1|Broken pipe"
)
for f in "${stdout_failures[@]}"; do
  IFS='|' read -r how status reason <<<"$f"
  for c in "run|${run[*]} --json printing/a.json --histogram printing/b.csv" \
    "merge|merge part0.json part1.json --json printing/a.json"; do
    name=${c%%|*}
    read -ra words <<<"${c#*|}"
    echo old >printing/a.json
    echo old >printing/b.csv
    check "$name, standard output $how: exits $status" status_is "$status" python3 stdout_to.py "$how" "$sim" "${words[@]}"
    if [ -n "$reason" ]; then
      check "$name, standard output $how: says why" \
        grep -qx "quentra-sim: writing to standard output failed ($reason)" err
    fi
    check "$name, standard output $how: the old files, nothing beside them" \
      bash -c '[ "$(cat printing/a.json printing/b.csv)" = "$(printf "old\nold")" ] && [ "$(ls -A printing | wc -l)" -eq 2 ]'
  done
done

# A file that exists, or a link's target, in a folder that takes no new file
# (the kernel's /proc) is refused for its folder, not as a missing file. The
# process's own oom_score_adj is a file that its owner may write.
ln -s /proc/self/nothing-here proc-link
proc_targets=("/proc/self/oom_score_adj|/proc/self" "proc-link|/proc/self")
$root && proc_targets+=("/proc/self/status|/proc/self")
for t in "${proc_targets[@]}"; do
  path=${t%%|*} folder=${t#*|}
  check "--histogram $path: exits 1" status_is 1 "$sim" "${run[@]}" --histogram "$path"
  check "--histogram $path: blames the folder" \
    grep -qx "quentra-sim: $path: cannot be written: its folder $folder cannot take a new file (No such file or directory)" err
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
