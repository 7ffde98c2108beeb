#pragma once
// A seeded run on the fine generator, its photons shared out over threads,
// and what a run adds up to. Photon i's history is keyed by the seed and i
// alone, and every sum is exact, so the outcome is the same on any number of
// threads and over any split of the photons into ranges.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "run_state/run_state.h"
#include "run_state/scene_geometry.h"
#include "transport/dose_tally.h"
#include "transport/headless_tracer.h"
#include "transport/scatter_tally.h"

namespace quentra {

// What a run adds up to, over one thread or several.
struct RunOutcome {
  Counts Counters;
  std::array<std::int64_t, 301> Histogram{};
  ScatterTally Tally;
  // Where the phantom took up energy and the exit image: only when asked
  // for, by engaging it (on its grid) before the run.
  std::optional<DoseTally> Dose;

  void Add(const RunCounts& run, const ScatterTally& t);
  void Merge(const RunOutcome& other);

  // Interactions (photoelectric, coherent, incoherent) per incident photon;
  // nothing when no photon was sent.
  std::optional<double> InteractionsPerPhoton() const {
    if (Counters.Incident <= 0) return std::nullopt;
    return double(Counters.Photoelectric + Counters.Coherent + Counters.Incoherent) / double(Counters.Incident);
  }
};

// A thread could not be started (too many threads for the memory or the
// system's limits). No photon has run when this is thrown.
class ThreadStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A run called off from outside (see RunPhotonRange's `cancel`).
class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("the run was called off") {}
};

// Photons first .. first + count - 1 of a seed.
struct PhotonRange {
  std::uint64_t First = 0;
  std::uint64_t Count = 0;
  bool operator==(const PhotonRange&) const = default;
};

// The photons a thread takes at a time: small enough that the threads end
// a round together, large enough that taking them costs nothing.
inline constexpr std::uint64_t kPhotonChunk = 512;

// When a run stops: after every whole round of `round` photons (counted
// from the range's first photon), `done` is asked whether the outcome so
// far is enough. Rounds are fixed in photon indices, so the stopping point
// is the same on any number of threads.
struct RoundRule {
  std::uint64_t Round = 0;
  std::function<bool(const RunOutcome&)> Done;
};

// Runs the photons of `range` of `seed` on the set-up, on `threads` threads
// (the calling one among them), and adds what they give to `outcome` (its
// dose too, when it holds a dose tally before the run); with a
// rule, only the rounds up to the one after which the rule is done. The same
// arguments give the same outcome on any number of threads. When a photon
// fails, the others stop and its exception is thrown here, with nothing
// added; a thread that cannot be started throws ThreadStartError before any
// photon runs; when `cancel` becomes true, RunCancelled, with nothing added.
// Progress reports the photons done so far, from the calling thread. A range
// past photon 2^64 - 1 is refused with std::invalid_argument. The photons
// follow the geometry given, the desktop program's by default.
void RunPhotonRange(const PhysicsSetUp& setup, std::uint64_t seed, PhotonRange range, unsigned threads,
                    ProgressSink* progress, RunOutcome& outcome, const std::atomic<bool>* cancel = nullptr,
                    const RoundRule* rule = nullptr, const Geometry& geometry = {});

}  // namespace quentra
