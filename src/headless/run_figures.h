#pragma once
// The figures a run reports, each with its standard error, worked out from
// the exact per-photon sums of its outcome: a run and the same run split
// and added up give the same figures to the last bit.
#include <cstdint>
#include <vector>

#include "headless/parallel_run.h"
#include "transport/tally_estimate.h"

namespace quentra {

struct RunFigure {
  const char* Name;
  Estimate Result;
  // 0 for a count, shown whole (its error to one decimal); else the decimals
  // of a mean or a ratio and of its error.
  int Decimals;
};

// Every figure of the outcome in the order the tool prints them: the five
// counters, interactions per photon, and then the scatter tally's, in the
// order of its table (ScatterTally::Fields): the exit face by kind, the
// scattered over primary ratios by number and by energy, the other faces,
// and the energies per incident photon.
std::vector<RunFigure> RunFigures(const RunOutcome& outcome);

// The standard error of a count of photons out of `photons`, each counted
// at most once (a histogram or exit-spectrum bin): the binomial error with
// the sample variance, sqrt(count (photons - count) / (photons - 1)); NaN
// for fewer than two photons.
double PhotonCountError(std::int64_t count, std::int64_t photons);

}  // namespace quentra
