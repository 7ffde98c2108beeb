#!/usr/bin/env bash
# Starts the desktop program under a private X server, clicks OK, sends a
# batch of 50 photons at the fast speed and saves a screenshot of the main
# window. Usage: scripts/screenshot.sh [--lang en|ja] [OUTPUT.png] [PHOTONS]
# (in English the default output is docs/main-window-en.png).
set -euo pipefail
cd "$(dirname "$0")/.."
lang=ja
if [ "${1:-}" = --lang ]; then lang=${2:?--lang needs a language}; shift 2; fi
default_out=docs/main-window.png
[ "$lang" = ja ] || default_out=docs/main-window-$lang.png
out=${1:-$default_out}
photons=${2:-50}
program=$PWD/build/windows/quentra
[ -x "$program" ] || { echo "build the program first (scripts/build.sh)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

source tests/support/xserver.sh
app= xvfb=
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
start_xvfb 1280x1024 || { echo "$xserver_error" >&2; exit 1; }

(cd data && exec "$program" --lang "$lang") &
app=$!

# A click at (x, y) pixels of a window's client area.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

title=$(xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
click "$title" 244 244  # OK
main=$(xdotool search --sync --onlyvisible --name 'Monte Carlo Simulation' | head -1)
sleep 0.5
click "$main" 552 675  # Text6
xdotool key --window "$main" ctrl+a
xdotool type --window "$main" "$photons"
click "$main" 750 674  # Option1, fast
click "$main" 504 716  # Start
# Wait until the incident counter's box stops changing.
sleep 2
previous=
for _ in $(seq 120); do
  now=$(import -window "$main" -crop 73x22+888+80 rgb:- | md5sum)
  [ "$now" = "$previous" ] && break
  previous=$now
  sleep 0.5
done
import -window "$main" "$out"
echo "$out"
