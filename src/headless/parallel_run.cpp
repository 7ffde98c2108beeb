#include "headless/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "transport/photon_draws.h"

namespace quentra {
namespace {

// How often, in photons done, the calling thread reports progress.
constexpr std::uint64_t kProgressStep = 65536;

// No run comes near this many photons; below it the indices handed out
// never wrap however far the threads overshoot the end of a round.
constexpr std::uint64_t kMostRangePhotons = std::uint64_t{1} << 62;

// A value the threads share, on a cache line of its own: the flag every
// photon reads must not share one with the counters every chunk writes.
template <class T>
struct alignas(64) OwnLine {
  std::atomic<T> Value;
};

// What one thread adds up in a round, on cache lines of its own.
struct alignas(64) Partial {
  RunCounts Counts;
  ScatterTally Tally;
  std::optional<DoseTally> Dose;
  // Ready for the next round, its dose grid kept.
  void Clear() {
    Counts = RunCounts{};
    Tally = ScatterTally{};
    if (Dose) Dose->Clear();
  }
};

}  // namespace

void RunOutcome::Add(const RunCounts& run, const ScatterTally& t) {
  for (Counter c : kCounters) Counters[c] += run.Counters[c];
  for (int k = 0; k <= 300; ++k) Histogram[k] += run.EnergyHistogram[k];
  Tally.Add(t);
}

void RunOutcome::Merge(const RunOutcome& o) {
  for (Counter c : kCounters) Counters[c] += o.Counters[c];
  for (int k = 0; k <= 300; ++k) Histogram[k] += o.Histogram[k];
  Tally.Add(o.Tally);
  if (o.Dose) {
    if (Dose) Dose->Add(*o.Dose);
    else Dose = o.Dose;
  }
}

void RunPhotonRange(const PhysicsSetUp& setup, std::uint64_t seed, PhotonRange range, unsigned threads,
                    ProgressSink* progress, RunOutcome& outcome, const std::atomic<bool>* cancel, const RoundRule* rule,
                    const Geometry& geometry) {
  if (threads == 0) throw std::invalid_argument("a run needs at least one thread");
  if (range.Count != 0 && range.Count - 1 > std::numeric_limits<std::uint64_t>::max() - range.First)
    ThrowFinePhotonIndicesWrap(range.First, range.Count);
  if (range.Count > kMostRangePhotons)
    throw std::invalid_argument("a run of " + std::to_string(range.Count) + " photons is more than " +
                                std::to_string(kMostRangePhotons) + ", the most one run takes");
  if (range.Count == 0) return;
  const std::uint64_t round = rule && rule->Round > 0 ? std::min(rule->Round, range.Count) : range.Count;

  // Made once for every chunk: the set-up does not change while the threads
  // run, and they only read it.
  static_assert(StoppableTracer::kNeverYields);
  const FineLookups lookups(setup);
  std::vector<Partial> partials(threads);
  RunOutcome total;
  if (outcome.Dose) {
    total.Dose.emplace(outcome.Dose->Scene);
    // Each thread keeps only the blocks of the grids its photons touch.
    for (Partial& p : partials) p.Dose.emplace(outcome.Dose->Scene, DoseTally::Storage::Touched);
  }
  std::vector<std::exception_ptr> errors(threads);
  std::exception_ptr ruleError;
  OwnLine<bool> stopLine{false};
  OwnLine<std::uint64_t> nextLine{0};       // the next photon to hand out, from range.first
  OwnLine<std::uint64_t> completedLine{0};  // photons done, for progress
  std::atomic<bool>& stop = stopLine.Value;
  std::atomic<std::uint64_t>& next = nextLine.Value;
  std::atomic<std::uint64_t>& completed = completedLine.Value;
  std::uint64_t roundEnd = round;  // changed only while every thread waits
  bool finished = false;

  // Between rounds, while every thread waits: the round's partial sums are
  // added in thread order (exact sums: any order gives the same), and the
  // rule decides whether another round runs.
  auto betweenRounds = [&]() noexcept {
    for (Partial& p : partials) {
      total.Add(p.Counts, p.Tally);
      // Every partial's grid was made from the outcome's geometry.
      if (p.Dose) total.Dose->AddSameGrid(*p.Dose);
      p.Clear();
    }
    if (stop.load() || (cancel && cancel->load()) || roundEnd == range.Count) {
      finished = true;
      return;
    }
    if (rule && rule->Done) {
      try {
        if (rule->Done(total)) {
          finished = true;
          return;
        }
      } catch (...) {
        ruleError = std::current_exception();
        finished = true;
        return;
      }
    }
    next.store(roundEnd);
    roundEnd = range.Count - roundEnd > round ? roundEnd + round : range.Count;
  };
  std::barrier roundDone(static_cast<std::ptrdiff_t>(threads), betweenRounds);

  // No photon runs before every thread is up, so that a thread that cannot
  // be started leaves nothing half run.
  enum class Gate { Closed, Open, CalledOff };
  Gate gate = Gate::Closed;
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  auto setGate = [&](Gate g) {
    {
      std::lock_guard<std::mutex> lock(gateMutex);
      gate = g;
    }
    gateChanged.notify_all();
  };

  auto work = [&](unsigned t) {
    {
      std::unique_lock<std::mutex> lock(gateMutex);
      gateChanged.wait(lock, [&] { return gate != Gate::Closed; });
      if (gate == Gate::CalledOff) return;
    }
    std::uint64_t reported = 0;
    for (;;) {
      try {
        Partial& mine = partials[t];
        // Each thread takes the next chunk of the round, until none is left.
        auto chunks = [&](auto& tracer) {
          while (!stop.load(std::memory_order_relaxed)) {
            const std::uint64_t begin = next.fetch_add(kPhotonChunk, std::memory_order_relaxed);
            if (begin >= roundEnd) break;
            const std::uint64_t n = std::min(kPhotonChunk, roundEnd - begin);
            RunFinePhotonBatchWith(setup, mine.Counts, seed, range.First + begin, n, tracer, &lookups, geometry);
            const std::uint64_t done = completed.fetch_add(n, std::memory_order_relaxed) + n;
            if (t == 0 && progress && done / kProgressStep != reported / kProgressStep) {
              reported = done;
              progress->Progress(static_cast<std::int64_t>(done));
            }
          }
        };
        WithTracerOf(nullptr, nullptr, StopFlags{&stop, cancel}, chunks, mine.Tally, mine.Dose ? &*mine.Dose : nullptr);
      } catch (const BatchStopped&) {
      } catch (...) {
        errors[t] = std::current_exception();
        stop.store(true);
      }
      roundDone.arrive_and_wait();
      if (finished) return;
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  try {
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  } catch (...) {
    setGate(Gate::CalledOff);
    for (std::thread& th : pool) th.join();
    const std::string which =
        "could not start thread " + std::to_string(pool.size() + 2) + " of " + std::to_string(threads);
    try {
      throw;
    } catch (const std::system_error& e) {
      throw ThreadStartError(which + " (" + e.code().message() + ")");
    } catch (const std::bad_alloc&) {
      throw ThreadStartError(which + " (out of memory)");
    }
  }
  setGate(Gate::Open);
  work(0);
  for (std::thread& th : pool) th.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  if (ruleError) std::rethrow_exception(ruleError);
  if (cancel && cancel->load()) throw RunCancelled();
  outcome.Merge(total);
}

}  // namespace quentra
