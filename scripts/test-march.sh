#!/usr/bin/env bash
# The stored whole run once more from quentra-sim built for newer processors:
# at -march=x86-64-v3, and at -march=native where that means something else,
# by the default compiler and by Clang when it is installed. The same bits
# must come out whatever the builder's flags; a fused multiply-add anywhere in
# the program would change them, so none may be in the binary either. Levels
# this processor cannot run are skipped, and say so.
#
# Builds only quentra-sim, headless, in build-march/ (about 20 s a build), by
# the march preset; each compiler and level gets a folder and flags of its
# own, which a preset cannot take from the loop, so they are given here.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cxx=${CXX:-c++}
failures=0

macros() { "$1" "-march=$2" -dM -E -x c++ /dev/null | sort; }

# Whether this processor runs code built for an x86-64 level, as the
# dynamic loader reports it ("x86-64-v3 (supported, searched)").
runs_level() {
  local loader
  for loader in /lib64/ld-linux-x86-64.so.2 /lib/x86_64-linux-gnu/ld-linux-x86-64.so.2; do
    [ -x "$loader" ] || continue
    "$loader" --help 2>/dev/null | grep -q "^ *$1 (supported" && return 0
    return 1
  done
  return 1
}

# check NAME COMPILER MARCH
check() {
  local name=$1 compiler=$2 march=$3 dir=build-march/$1
  echo "== quentra-sim by $compiler at -march=$march"
  CXX=$compiler cmake --preset march -B "$dir" -DCMAKE_CXX_FLAGS="-march=$march" >"$dir.log" 2>&1 || {
    cat "$dir.log"; failures=$((failures + 1)); return; }
  cmake --build "$dir" --target quentra-sim -j"$jobs" >>"$dir.log" 2>&1 || {
    tail -40 "$dir.log"; failures=$((failures + 1)); return; }
  # Every fused multiply-add form (FMA3, FMA4, AVX-512), with its function.
  local fused
  fused=$(objdump -d --no-show-raw-insn -C "$dir/quentra-sim" | awk '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ /, "", fn); sub(/:$/, "", fn) }
    $0 ~ /\tvfn?m(add|sub)(add|sub)?[0-9]*[ps][sdh] / { print "  " $2 " in " fn }' | sort | uniq -c)
  if [ -n "$fused" ]; then
    echo "FAILED: fused multiply-adds in $dir/quentra-sim:"
    echo "$fused"
    failures=$((failures + 1))
  fi
  bash tests/cli/whole_run_test.sh "$dir/quentra-sim" tests/cli/golden/whole_run.txt "$dir/whole_run" ||
    failures=$((failures + 1))
}

# check_compiler NAME COMPILER
check_compiler() {
  local name=$1 compiler=$2 levels=()
  if [ "$(uname -m)" = x86_64 ]; then
    if runs_level x86-64-v3; then
      levels+=(x86-64-v3)
    else
      echo "== skipped -march=x86-64-v3 for $compiler: this processor does not run it"
    fi
  fi
  if ! macros "$compiler" native >/dev/null 2>&1; then
    echo "== skipped -march=native for $compiler: not accepted"
  elif [ "$(uname -m)" = x86_64 ] && cmp -s <(macros "$compiler" native) <(macros "$compiler" x86-64-v3); then
    echo "== -march=native is -march=x86-64-v3 for $compiler here"
  else
    levels+=(native)
  fi
  local level
  for level in "${levels[@]}"; do
    check "$name-$level" "$compiler" "$level"
  done
}

mkdir -p build-march
check_compiler default "$cxx"
if command -v clang++ >/dev/null && [ "$("$cxx" --version | head -1)" != "$(clang++ --version | head -1)" ]; then
  check_compiler clang clang++
else
  echo "== skipped Clang: no clang++ besides $cxx"
fi

if [ "$failures" -ne 0 ]; then
  echo "test-march: $failures failed"
  exit 1
fi
echo "test-march: the stored whole run holds at every level built"
