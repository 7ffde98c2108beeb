#pragma once
// The pause that lets a watcher follow each photon: a count of iterations,
// each with a little arithmetic and one pass of the window system's events.
#include "run_state/run_state.h"

namespace quentra {

// Iterations of one pause at a trace speed: 1 fast, 2 medium, other slow.
int TraceDelayIterations(int traceSpeed);

// The count is fixed on entry; a speed chosen during the pause applies to the
// next one. Does nothing when pacing is off (the headless tool).
void TraceDelay(RunView& view);

}  // namespace quentra
