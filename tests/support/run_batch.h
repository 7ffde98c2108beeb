#pragma once
// One batch of a rigged run state's photons, as Start runs it: for tests of
// the transport layer and above.
#include "run_state/run_state.h"
#include "tests/support/rig.h"
#include "transport/photon_batch.h"

namespace quentra::test {

// One batch of the state's photons per Start from `source`.
template <class Source, class T>
void RunBatch(RunState& s, Source& source, T& tracer) {
  RunPhotonBatchWith(s.SetUp, s.Counts, source, s.Generator.RandomDraws, PhotonEntry(s), tracer);
}

}  // namespace quentra::test
