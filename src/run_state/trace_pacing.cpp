#include "run_state/trace_pacing.h"

#include <cmath>

namespace quentra {

int TraceDelayIterations(int traceSpeed) {
  if (traceSpeed == 1) return 3000;
  if (traceSpeed == 2) return 150000;
  return 300000;
}

void TraceDelay(RunView& view) {
  if (!view.PacingEnabled) return;
  const int count = TraceDelayIterations(view.TraceSpeed);
  for (int i = 1; i <= count; ++i) {
    // A little work per iteration; the result is not used.
    volatile double work = i - std::log(static_cast<double>(i));
    (void)work;
    view.HostPort->Yield();
  }
}

}  // namespace quentra
