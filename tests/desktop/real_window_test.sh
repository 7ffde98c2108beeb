#!/usr/bin/env bash
# The real program in a real X server, once without a window manager and
# once under one (where openbox is installed): the set-up diagram opened
# from the title window stays in front of the main window, which OK opens,
# and whose pictures show what the layout puts where; then once more in
# English; then started without --lang in an English and in the C locale.
# Screenshots of the three windows in each language go to the
# folder given third, if any.
set -uo pipefail
program=$1
data=$2
shots=${3:-}
for tool in Xvfb xdotool import convert xdpyinfo xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/xserver.sh"
work=$(mktemp -d)
xvfb= wm= app=
stop() { kill $app $wm $xvfb 2>/dev/null; wait $app $wm $xvfb 2>/dev/null; xvfb= wm= app=; }
trap 'stop; rm -rf "$work"' EXIT

failures=0
passes=0
pass() { passes=$((passes + 1)); }
fail() { echo "FAILED ($mode): $1"; failures=$((failures + 1)); }
# pixel FILE X Y -> "r,g,b"
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
expect_any() {  # expect_any NAME RGB X Y [X Y ...]: one of the main window's pixels has the colour
  local name=$1 rgb=$2
  shift 2
  while [ $# -ge 2 ]; do
    if [ "$(pixel "$work/shot.png" "$1" "$2")" = "$rgb" ]; then pass; return; fi
    shift 2
  done
  fail "$name"
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# The screen position of a window's client area, as "X Y".
client_origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'; }

run() {  # run MODE LANGUAGE: MODE "bare" or the window manager to run
  mode="$1 $2"
  local lang=$2
  start_xvfb 1280x1024 || { fail "$xserver_error"; stop; return; }
  if [ "$1" != bare ]; then
    start_wm "$1" || { fail "$xserver_error"; stop; return; }
  fi

  (cd "$data" && exec "$program" --lang "$lang") &
  app=$!
  local title
  title=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
  [ -n "$title" ] || { fail "the title window did not appear"; stop; return; }
  sleep 0.5
  [ "$1" != bare ] || import -window "$title" "$work/title-$lang.png"
  [ -z "$shots" ] || import -window "$title" "$shots/title-window-$lang.png"
  xdotool mousemove --window "$title" 556 144 click 1  # Geometry
  local geometry
  geometry=$(timeout 20 xdotool search --sync --onlyvisible --name '^Geometry$' | head -1)
  [ -n "$geometry" ] || { fail "Geometry did not open the set-up diagram"; stop; return; }
  [ -z "$shots" ] || { sleep 0.5; import -window "$geometry" "$shots/geometry-window-$lang.png"; }
  if [ "$1" != bare ] && command -v wmctrl >/dev/null; then
    # The window manager's close request hides the diagram; Geometry shows it again.
    # wmctrl finds no window until the manager has listed its clients, which
    # may come a moment after the window is shown: ask again until it does.
    for _ in $(seq 20); do
      wmctrl -c Geometry 2>/dev/null && break
      sleep 0.25
    done
    sleep 0.5
    if [ -z "$(visible '^Geometry$')" ] && kill -0 $app 2>/dev/null; then pass; else fail "a close request hides the diagram and nothing more"; fi
    xdotool mousemove --window "$title" 556 144 click 1
    geometry=$(timeout 20 xdotool search --sync --onlyvisible --name '^Geometry$' | head -1)
    [ -n "$geometry" ] && pass || { fail "Geometry shows the diagram again"; stop; return; }
  fi
  [ "$(client_origin "$geometry")" = "10 33" ] && pass || fail "the diagram stands at its place, not $(client_origin "$geometry")"

  xdotool mousemove --window "$title" 244 244 click 1  # OK
  local main
  main=$(timeout 20 xdotool search --sync --onlyvisible --name 'Monte Carlo Simulation' | head -1)
  [ -n "$main" ] || { fail "OK did not open the main window"; stop; return; }
  sleep 1
  [ -z "$(visible '^  Quentra$')" ] && pass || fail "the title window is still shown"
  [ "$(xdotool getwindowfocus)" = "$main" ] && pass || fail "the main window has the keyboard focus"

  # The diagram's close button is in front of the main window, also after a
  # click into the main window: its face at 758, 390 of the diagram's client
  # area, clear of its caption in either language.
  local x y
  read -r x y < <(client_origin "$geometry")
  x=$((x + 758)) y=$((y + 390))
  import -window root "$work/screen.png"
  [ "$(pixel "$work/screen.png" $x $y)" = 255,255,128 ] && pass || fail "the diagram's button stays in front after OK"
  xdotool mousemove --window "$main" 600 400 click 1  # into Picture2, below the diagram
  sleep 0.5
  import -window root "$work/screen.png"
  [ "$(pixel "$work/screen.png" $x $y)" = 255,255,128 ] && pass || fail "the diagram's button stays in front of the clicked main window"
  xdotool mousemove $x $y click 1
  sleep 0.5
  [ -z "$(visible '^Geometry$')" ] && pass || fail "the diagram's button hides it"

  import -window "$main" "$work/shot.png"
  [ -z "$shots" ] || cp "$work/shot.png" "$shots/main-window-$lang.png"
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
  stop
}

# Started with no --lang, as the desktop's menu starts it, in a locale:
# the title window must be the one that --lang LANGUAGE shows.
locale_start() {  # locale_start LANGUAGE VAR=VALUE... [-- ARGUMENTS]
  local lang=$1
  shift
  mode="locale $*"
  local settings=() arguments=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do settings+=("$1"); shift; done
  [ $# -eq 0 ] || { shift; arguments=("$@"); }
  start_xvfb 1280x1024 || { fail "$xserver_error"; stop; return; }
  (cd "$data" && exec env -u LC_ALL -u LC_MESSAGES -u LANG "${settings[@]}" "$program" "${arguments[@]}") &
  app=$!
  local title
  title=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
  [ -n "$title" ] || { fail "the title window did not appear"; stop; return; }
  sleep 0.5
  import -window "$title" "$work/title-locale.png"
  if [ "$(compare -metric AE "$work/title-locale.png" "$work/title-$lang.png" null: 2>&1)" = 0 ]; then
    pass
  else
    fail "the title window is not the one of --lang $lang"
  fi
  stop
}

# A language or option that the program does not know: one line, status 2,
# before the toolkit starts, so also where there is no display.
for arguments in "--lang xx" "--colour"; do
  mode="command line $arguments"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$program" $arguments >/dev/null 2>"$work/err"
  status=$?
  message=$(grep -v '^QStandardPaths' "$work/err")
  [ "$status" = 2 ] && [ "$(printf '%s\n' "$message" | wc -l)" = 1 ] && pass || fail "refused with status $status: $message"
done

[ -z "$shots" ] || mkdir -p "$shots"
run bare ja
if command -v openbox >/dev/null; then run openbox ja; else echo "note: openbox is not installed, no pass under a window manager"; fi
run bare en
locale_start en LANG=en_US.UTF-8
locale_start ja LC_ALL=C LANG=en_US.UTF-8
locale_start ja LANG=en_US.UTF-8 -- --lang ja

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
