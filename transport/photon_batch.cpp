#include "transport/photon_batch.h"

namespace quentra {

void RunPhotonBatch(RunState& s) {
  InteractiveTracer tracer(s);
  RunPhotonBatchWith(s, s.Rng, tracer);
}

}  // namespace quentra
