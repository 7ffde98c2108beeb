#!/usr/bin/env bash
# Planted calls across layers, linked as the per-layer test binaries link:
# the layer's whole archive (here with one planted object added), then the
# archives of the layers below. A call to a layer above must fail to link,
# a call to a layer below must link, and the upward call must go unseen
# without the whole archive (which is why the test binaries take it whole).
# Nothing of the real tree or its targets is touched: the planted objects
# and the copied archives live in a temporary folder.
#
# usage: layer_link_test.sh COMPILER SOURCE_DIR "FLAGS" TRANSPORT_ARCHIVE RUN_STATE_ARCHIVE PHYSICS_DATA_ARCHIVE
#          HEADLESS_ARCHIVE XRAY_SOURCE_ARCHIVE
set -euo pipefail
compiler=$1 source=$2 flags=$3 transport=$4 run_state=$5 physics_data=$6 headless=$7 xray_source=$8
read -r -a extra <<<"$flags"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat >"$work/main.cpp" <<'EOF'
int main() { return 0; }
EOF
# Placed in a layer, calling the display layer's batch.
cat >"$work/upward.cpp" <<'EOF'
#include "display/track_drawing.h"
namespace quentra {
void PlantedUpwardCall(RunState& s) { RunPhotonBatch(s, 1); }
}  // namespace quentra
EOF
# Placed in a layer, calling the run state's warm-up count below it.
cat >"$work/downward.cpp" <<'EOF'
#include "run_state/clock_reading.h"
namespace quentra {
int PlantedDownwardCall(Clock& clock) { return WarmUpCount(clock); }
}  // namespace quentra
EOF
compile() {
  "$compiler" -std=c++20 "${extra[@]}" -I"$source/src" -c "$work/$1.cpp" -o "$work/$1.o"
}
compile main
compile upward
compile downward

# The archive of layer $1 (copied from $2, or none for a layer of headers
# only) with object $3 added; prints its path.
planted_archive() {
  local archive="$work/$1-$3.a"
  rm -f "$archive"
  if [ "$2" != none ]; then cp "$2" "$archive"; fi
  ar rcs "$archive" "$work/$3.o"
  echo "$archive"
}

# link NAME WHOLE|PLAIN ARCHIVE BELOW...: links main with ARCHIVE (whole or
# as usual) and the archives below; the linker's messages in $work/NAME.log.
link() {
  local name=$1 how=$2 archive=$3
  shift 3
  local layer=("$archive")
  if [ "$how" = whole ]; then layer=(-Wl,--whole-archive "$archive" -Wl,--no-whole-archive); fi
  "$compiler" "${extra[@]}" "$work/main.o" "${layer[@]}" "$@" -o "$work/$name" >"$work/$name.log" 2>&1
}

expect_refused() {
  local name=$1
  shift
  if link "$name" "$@"; then
    echo "FAIL $name: linked, although the planted object calls RunPhotonBatch of the display layer"
    failures=$((failures + 1))
  elif ! grep -q "undefined reference to .*RunPhotonBatch" "$work/$name.log"; then
    echo "FAIL $name: refused, but not for RunPhotonBatch:"
    cat "$work/$name.log"
    failures=$((failures + 1))
  else
    echo "ok   $name: refused, undefined RunPhotonBatch"
  fi
}
expect_linked() {
  local name=$1
  shift
  if link "$name" "$@"; then
    echo "ok   $name: linked"
  else
    echo "FAIL $name: did not link:"
    cat "$work/$name.log"
    failures=$((failures + 1))
  fi
}

# run_setup (headers only) and transport, each over run_state and physics_data.
for layer in run_setup transport; do
  own=none
  if [ "$layer" = transport ]; then own=$transport; fi
  expect_refused "$layer-upward" whole "$(planted_archive "$layer" "$own" upward)" "$run_state" "$physics_data"
  expect_linked "$layer-downward" whole "$(planted_archive "$layer" "$own" downward)" "$run_state" "$physics_data"
  # Without the whole archive nothing references the planted object, so the
  # linker never pulls it in and the upward call goes unseen.
  expect_linked "$layer-upward-not-whole" plain "$(planted_archive "$layer" "$own" upward)" "$run_state" \
    "$physics_data"
done

# The headless library over the transport and the source alone: no object
# of its real archive calls the drawing or the window's controls (it would
# not link here), and a planted call to the display layer is refused.
below_headless=("$transport" "$xray_source" "$run_state" "$physics_data" -pthread)
expect_refused headless-upward whole "$(planted_archive headless "$headless" upward)" "${below_headless[@]}"
expect_linked headless-downward whole "$(planted_archive headless "$headless" downward)" "${below_headless[@]}"

if [ "$failures" -ne 0 ]; then
  echo "$failures planted link cases went wrong"
  exit 1
fi
echo "all planted link cases as expected"
