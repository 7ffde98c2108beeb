#!/usr/bin/env bash
# The real program under a window manager (openbox) on screens of several
# sizes: the main window keeps its size where the screen has room and is
# scaled down to fit where it has not, so that its frame and every button
# lie on the screen, and its buttons work where they are shown. On the
# first screen, the set-up diagram minimised from the window manager comes
# back on Geometry. A screenshot of the main window on each screen goes to
# the folder given third, if any.
set -uo pipefail
program=$1
data=$2
shots=${3:-}
for tool in Xvfb openbox xdotool xprop xwininfo import convert compare xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/xserver.sh"
work=$(mktemp -d)
xvfb= wm= app=
stop() { kill $app $wm $xvfb 2>/dev/null; wait $app $wm $xvfb 2>/dev/null; xvfb= wm= app=; }
trap 'stop; rm -rf "$work"' EXIT
[ -z "$shots" ] || mkdir -p "$shots"

failures=0
passes=0
pass() { passes=$((passes + 1)); }
fail() { echo "FAILED ($mode): $1"; failures=$((failures + 1)); }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# A window's client area on the screen, as "X Y WIDTH HEIGHT".
client_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                           /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}'
}
# The frame's extents, as "LEFT RIGHT TOP BOTTOM".
# The frame's widths, once the window manager has framed the window (up to
# 10 s: on a busy machine it may take over a second after the map).
frame_extents() {
  local extents
  for _ in $(seq 100); do
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS)
    case $extents in *=*) echo "$extents" | sed 's/.*= //; s/,//g'; return ;; esac
    sleep 0.1
  done
  echo "- - - -"
}
wm_state() { xprop -id "$1" WM_STATE | awk '/window state/ {print $3}'; }
# The top-level window that holds a client window: the manager's frame, or
# the window itself when it has none.
frame_of() {
  local w=$1 parent root
  root=$(xwininfo -root | awk '/Window id/ {print $4}')
  for _ in 1 2 3 4 5 6; do
    parent=$(xwininfo -tree -id "$w" | awk '/Parent window id/ {print $4}')
    [ -n "$parent" ] && [ "$parent" != "$root" ] || break
    w=$parent
  done
  echo "$w"
}
# Where the window manager has brought a window, as "STATE FRAME-MAP
# FRAME-HEIGHT CLIENT-HEIGHT", STATE being what WM_STATE says, with "hidden"
# appended when _NET_WM_STATE says _NET_WM_STATE_HIDDEN.
wm_view() {
  local state frame
  state=$(wm_state "$1")
  case $(xprop -id "$1" _NET_WM_STATE) in *_NET_WM_STATE_HIDDEN*) state="$state,hidden" ;; esac
  frame=$(frame_of "$1")
  echo "${state:-none} $(xwininfo -id "$frame" | awk '/Map State/ {m = $3} /^ *Height:/ {h = $2} END {print m, h}')" \
    "$(xwininfo -id "$1" | awk '/^ *Height:/ {print $2}')"
}
# Waits up to 10 s for the window manager to have brought a window to STATE
# and finished with it. WM_STATE alone comes too early: minimising, openbox
# marks the window Iconic and then slides its frame's title bar down across
# the screen for a moment, where a click meant for the window below lands on
# it; restoring, it marks it Normal while the title bar slides back. Iconic
# is done when the window is marked hidden and its frame is unmapped,
# Normal when it is marked so and its frame is shown whole.
wait_state() {
  local state map fh ch
  for _ in $(seq 100); do
    read -r state map fh ch < <(wm_view "$1")
    case $2 in
      Iconic) [ "$state" = Iconic,hidden ] && [ "$map" = IsUnMapped ] && return 0 ;;
      Normal) [ "$state" = Normal ] && [ "$map" = IsViewable ] && [ "${fh:-0}" -ge "${ch:-1}" ] && return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s for a window to be off the screen, frame and all.
wait_hidden() {
  local state map
  for _ in $(seq 100); do
    read -r state map _ < <(wm_view "$1")
    [ "$map" = IsUnMapped ] && [ "$(xwininfo -id "$1" | awk '/Map State/ {print $3}')" = IsUnMapped ] && return 0
    sleep 0.1
  done
  return 1
}
# Layout pixels from twips, as the windows round them.
px() { echo $((($1 + 7) / 15)); }

# The main window's four buttons: name, left and width in twips (top 10500,
# height 495).
buttons=("Start 6600 1935" "Clear 8880 1455" "Reset 11400 1455" "Exit 13680 1335")

run() {  # run WIDTHxHEIGHT
  mode="openbox $1"
  local sw=${1%x*} sh=${1#*x}
  start_xvfb "$1" || { fail "$xserver_error"; stop; return; }
  start_wm openbox || { fail "$xserver_error"; stop; return; }

  (cd "$data" && exec "$program" --lang en) &
  app=$!
  local title
  title=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
  [ -n "$title" ] || { fail "the title window did not appear"; stop; return; }

  if [ "${2:-}" = minimise ]; then
    # Minimised from the window manager, the diagram comes back on Geometry.
    xdotool mousemove --window "$title" 556 144 click 1
    local geometry
    geometry=$(timeout 20 xdotool search --sync --onlyvisible --name '^Geometry$' | head -1)
    [ -n "$geometry" ] || { fail "Geometry did not open the set-up diagram"; stop; return; }
    # The window manager ignores a request for a window it has not taken on
    # yet, which on a busy machine may be a while after it is shown.
    wait_state "$geometry" Normal || { fail "the window manager did not take on the diagram"; stop; return; }
    xdotool windowminimize "$geometry"
    wait_state "$geometry" Iconic && pass || fail "the diagram was not minimised: $(wm_view "$geometry")"
    xdotool mousemove --window "$title" 556 144 click 1
    wait_state "$geometry" Normal && pass || fail "Geometry leaves the minimised diagram $(wm_view "$geometry")"
    xdotool mousemove --window "$title" 556 144 click 1  # once more: it stays
    sleep 0.3
    [ "$(wm_state "$geometry")" = Normal ] && pass || fail "Geometry on the shown diagram leaves it $(wm_state "$geometry")"
    # Out of the main window's way for what follows.
    xdotool mousemove --window "$geometry" 758 390 click 1
    wait_hidden "$geometry" || { fail "Close did not put the diagram away: $(wm_view "$geometry")"; stop; return; }
  fi

  xdotool mousemove --window "$title" 244 244 click 1  # OK
  local main
  main=$(timeout 20 xdotool search --sync --onlyvisible --name 'Monte Carlo Simulation' | head -1)
  [ -n "$main" ] || { fail "OK did not open the main window"; stop; return; }
  sleep 1
  local x y w h left right top bottom
  # The frame first: the window may still move while the manager frames it.
  read -r left right top bottom < <(frame_extents "$main")
  [ "$left" != - ] || { fail "the window manager gave the main window no frame within 10 s"; stop; return; }
  read -r x y w h < <(client_rect "$main")
  # The frame, title bar included, lies on the screen.
  if [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le "$sw" ] &&
     [ $((y + h + bottom)) -le "$sh" ]; then pass; else
    fail "the window ($w x $h at $x, $y, frame $left $right $top $bottom) leaves the screen"
  fi
  # The described size where it fits, else scaled down alike both ways.
  if [ $((1010 + left + right)) -le "$sw" ] && [ $((739 + top + bottom)) -le "$sh" ]; then
    [ "$w $h" = "1010 739" ] && pass || fail "the window is $w x $h with room for 1010 x 739"
  else
    [ "$w" -lt 1010 ] && [ $(((w * 739 - h * 1010) / 1010)) -ge -1 ] && [ $(((w * 739 - h * 1010) / 1010)) -le 1 ] &&
      pass || fail "the window is $w x $h, not 1010 x 739 scaled alike both ways"
  fi

  # Each button, where the scaled layout puts it, lies on the screen.
  local b name bl bw bx by bx2 by2
  for b in "${buttons[@]}"; do
    read -r name bl bw <<<"$b"
    bx=$((x + $(px "$bl") * w / 1010)) by=$((y + $(px 10500) * w / 1010))
    bx2=$((x + ($(px "$bl") + $(px "$bw")) * w / 1010)) by2=$((y + ($(px 10500) + $(px 495)) * w / 1010))
    [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ "$bx2" -le "$sw" ] && [ "$by2" -le "$sh" ] && pass ||
      fail "$name at $bx, $by to $bx2, $by2 is off the screen"
  done

  # Start, clicked where it is shown, draws the spectrum into the chart
  # (looked at for up to 10 s: on a busy machine the drawing may take a while).
  local chart
  chart="$(($(px 6255) * w / 1010))x$(($(px 3735) * w / 1010))+$(($(px 120) * w / 1010))+$(($(px 6720) * w / 1010))"
  import -window "$main" "$work/before.png"
  convert "$work/before.png" -crop "$chart" +repage "$work/chart-before.png"
  xdotool mousemove $((x + ($(px 6600) + $(px 1935) / 2) * w / 1010)) $((y + ($(px 10500) + $(px 495) / 2) * w / 1010)) click 1
  local changed started=$SECONDS
  while :; do
    sleep 0.3
    import -window "$main" "$work/after.png"
    convert "$work/after.png" -crop "$chart" +repage "$work/chart-after.png"
    changed=$(compare -metric AE "$work/chart-before.png" "$work/chart-after.png" null: 2>&1)
    [ "${changed%% *}" -gt 100 ] 2>/dev/null && break
    [ $((SECONDS - started)) -lt 10 ] || break
  done
  [ -z "$shots" ] || cp "$work/after.png" "$shots/main-window-$1.png"
  [ "${changed%% *}" -gt 100 ] 2>/dev/null && pass || fail "Start did not draw into the chart ($changed pixels changed)"

  # Exit, clicked where it is shown, ends the program.
  xdotool mousemove $((x + ($(px 13680) + $(px 1335) / 2) * w / 1010)) $((y + ($(px 10500) + $(px 495) / 2) * w / 1010)) click 1
  local status=
  for _ in $(seq 50); do kill -0 $app 2>/dev/null || { wait $app; status=$?; break; }; sleep 0.1; done
  [ "$status" = 0 ] && pass || fail "Exit did not end the program (status ${status:-still running})"
  app=
  stop
}

run 1024x768 minimise
run 1280x1024
run 1024x720
run 800x600

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
