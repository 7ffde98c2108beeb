# A private X server for the tests that drive real windows, sourced. The
# server picks a free display number itself (-displayfd): tests running side
# by side would otherwise, now and then, draw the same number at random, and
# the second would drive the first one's windows.
#
# start_xvfb WIDTHxHEIGHT starts it, sets xvfb to its process and exports
# DISPLAY; it returns 1, with the reason in xserver_error, if no server
# answers within 20 s.
# start_wm PROGRAM starts a window manager on it, sets wm to its process,
# and returns 1 likewise if the manager has not announced itself within 20 s
# (a manager that ends first is started again, up to three times).
# Both set variables, so call them in the test's own shell, not in $(...).
start_xvfb() {
  local number_file number=
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    # The number comes as one line once the server accepts connections.
    if grep -q '^[0-9][0-9]*$' "$number_file" 2>/dev/null; then
      number=$(head -1 "$number_file")
      break
    fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    xserver_error="Xvfb did not start a server within 20 s"
    return 1
  fi
  export DISPLAY=:$number
  for _ in $(seq 200); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  xserver_error="the X server on $DISPLAY did not answer within 20 s"
  return 1
}

start_wm() {
  # A manager that ends before it has announced itself is started again,
  # up to three times: what it said the last time is in the message.
  local log attempt
  log=$(mktemp)
  for attempt in 1 2 3; do
    "$1" >"$log" 2>&1 &
    wm=$!
    for _ in $(seq 200); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        rm -f "$log"
        return 0
      fi
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$wm" 2>/dev/null && break  # still running, never announced: no use starting another
    wait "$wm" 2>/dev/null
  done
  xserver_error="$1 did not take on the screen within 20 s (tries: $attempt; it said: $(tr '\n' ' ' <"$log" | cut -c1-300))"
  rm -f "$log"
  return 1
}
