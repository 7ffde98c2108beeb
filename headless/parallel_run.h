#pragma once
// One headless run split into independent seeded streams, one thread each,
// and what the streams add up to.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "run_state/run_state.h"
#include "transport/headless_tracer.h"
#include "transport/scatter_tally.h"

namespace quentra {

// What a run adds up to, over one stream or several.
struct RunOutcome {
  Counts counts;
  std::array<std::int64_t, 301> histogram{};
  ScatterTally tally;

  void Add(const RunCounts& run, const ScatterTally& t);
  void Merge(const RunOutcome& other);

  // Interactions (photoelectric, coherent, incoherent) per incident photon;
  // nothing when no photon was sent.
  std::optional<double> InteractionsPerPhoton() const {
    if (counts.Incident <= 0) return std::nullopt;
    return double(counts.Photoelectric + counts.Coherent + counts.Incoherent) / double(counts.Incident);
  }
};

// A stream's thread could not be started (too many threads for the memory
// or the system's limits). No stream has run when this is thrown.
class ThreadStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The photons that stream t of `threads` runs out of a run of `photons`:
// the whole photons that one stream would send, shared out as evenly as
// whole numbers allow, the first streams taking one more. One stream never
// ends at 2^53 photons or more (its double counter stops advancing there),
// so each stream then gets 2^53 and never ends either.
double StreamPhotons(double photons, std::uint64_t threads, std::uint64_t t);

// Which of a seed's streams a run takes: first, first + 1, ...,
// first + count - 1 (stream 0 is seeded with the seed itself). Runs that
// take different streams of one seed add up to the run that takes them all.
struct StreamRange {
  unsigned first = 0;
  unsigned count = 1;
};

// A run called off from outside (see RunStreams' `cancel`).
class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("the run was called off") {}
};

// Runs `photons` photons as the streams of `streams`, one thread each, from
// the state that Load and the spectrum left in `base`. Stream first + t is
// seeded with StreamSeed(seed, first + t), then warmed up as usual, and runs
// StreamPhotons(photons, count, t) photons. The same arguments always give
// the same outcome. When a stream fails, the others stop at their next
// photon and its exception is thrown here, with nothing added to `outcome`;
// a thread that cannot be started throws ThreadStartError before any stream
// runs. Progress reports the first stream's photons. When `cancel` is given
// and becomes true, every stream stops at its next photon and RunCancelled is
// thrown, with nothing added. A range that runs past the last stream
// (first + count - 1 > 4294967295) is refused with std::invalid_argument.
void RunStreams(const RunState& base, std::uint64_t seed, StreamRange streams, double photons, ProgressSink* progress,
                RunOutcome& outcome, const std::atomic<bool>* cancel = nullptr);

}  // namespace quentra
