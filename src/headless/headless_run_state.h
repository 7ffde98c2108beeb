#pragma once
// A run state wired to the stand-ins for the window that keep nothing
// (run_state/null_ports.h), with a fixed clock and no pauses: what the
// headless entry (headless_run.h) sets its runs up on, and what the samplers
// of sample and validate draw from.
#include <string>

#include "run_state/null_ports.h"
#include "run_state/run_state.h"
#include "run_state/system_clock.h"

namespace quentra {

struct HeadlessRunState {
  // An empty `time` is the local time, read once: a run keeps the time it
  // warmed up from, so that it can be run again with it.
  HeadlessRunState(const std::string& dataDirectory, const std::string& time)
      : Clock(time.empty() ? SystemClock().TimeOfDay() : time) {
    ConnectView(S.View, Panel, Host, Clock, P1, P2, P3);
    S.View.PacingEnabled = false;
    S.SetUp.DataDirectory = dataDirectory;
  }
  HeadlessRunState(const HeadlessRunState&) = delete;
  HeadlessRunState& operator=(const HeadlessRunState&) = delete;

  RunState S;
  // No entries: the headless runs hand the core numbers.
  NullPanel Panel;
  NullHost Host;
  FixedClock Clock;
  NullSurface P1, P2, P3;
};

}  // namespace quentra
