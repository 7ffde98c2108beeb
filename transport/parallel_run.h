#pragma once
// One headless run split into independent seeded streams, one thread each,
// and what the streams add up to.
#include <array>
#include <cstdint>

#include "control/run_state.h"
#include "transport/headless_tracer.h"
#include "transport/scatter_tally.h"

namespace quentra {

// What a run adds up to, over one stream or several.
struct RunOutcome {
  std::int64_t counts[5] = {};  // incident, transmitted, photoelectric, coherent, incoherent
  std::array<std::int64_t, 301> histogram{};
  ScatterTally tally;

  void Add(const RunState& s, const ScatterTally& t);
  void Merge(const RunOutcome& other);
};

// Runs `photons` photons as `threads` streams from the state that Load and
// the spectrum left in `base`. Stream t is seeded with StreamSeed(seed, t),
// then warmed up as usual; the photons are shared out as evenly as whole
// numbers allow. The same arguments always give the same outcome.
void RunStreams(const RunState& base, std::uint64_t seed, unsigned threads, double photons,
                ProgressSink* progress, RunOutcome& outcome);

}  // namespace quentra
