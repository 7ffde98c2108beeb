#!/usr/bin/env bash
# The real program in a real X server: OK on the title window opens the main
# window, whose pictures show what the layout puts where.
set -uo pipefail
program=$1
data=$2
for tool in Xvfb xdotool import convert xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
display=:$((100 + $$ % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

(cd "$data" && exec "$program") &
app=$!
title=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
[ -n "$title" ] || { echo "FAILED: the title window did not appear"; exit 1; }
xdotool mousemove --window "$title" 244 244 click 1  # OK
main=$(timeout 20 xdotool search --sync --onlyvisible --name 'Monte Carlo Simulation' | head -1)
[ -n "$main" ] || { echo "FAILED: OK did not open the main window"; exit 1; }
sleep 1
import -window "$main" "$work/shot.png"

failures=0
passes=0
# pixel X Y -> "r,g,b" of the main window's client area
pixel() { convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
expect_any() {  # expect_any NAME RGB X Y [X Y ...]: one of the pixels has the colour
  local name=$1 rgb=$2
  shift 2
  while [ $# -ge 2 ]; do
    if [ "$(pixel "$1" "$2")" = "$rgb" ]; then passes=$((passes + 1)); return; fi
    shift 2
  done
  echo "FAILED: $name"
  failures=$((failures + 1))
}
title_ok=$(xdotool search --onlyvisible --name '^  Quentra$' 2>/dev/null | head -1)
if [ -z "$title_ok" ]; then passes=$((passes + 1)); else echo "FAILED: the title window is still shown"; failures=$((failures + 1)); fi
# Picture1 spans x -3000..2000, y -1500..3500 on 413 x 413 pixels from (10, 2).
expect_any "Picture1 is dark grey" 64,64,64 51 374
expect_any "Picture2 is dark grey" 64,64,64 411 374
# The near top edge of the phantom lies on Y = 0, 124 pixels down.
expect_any "near top edge light cyan in Picture1" 0,255,255 258 125 258 126 258 124 258 127
expect_any "near top edge light cyan in Picture2" 0,255,255 618 125 618 126 618 124 618 127
# The chart's grid line at x = 1300 (5 keV steps of 10) in grey, and its background light grey.
expect_any "chart grid grey" 128,128,128 99 548 100 548 98 548
expect_any "chart background light grey" 192,192,192 150 520
# The counters read 0 on white.
expect_any "counter box white" 255,255,255 895 85

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
