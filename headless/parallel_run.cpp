#include "headless/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run_state/clock_reading.h"
#include "run_state/null_ports.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

// The first count at which the batch's counter, a double stepped by 1, no
// longer advances: a batch of this many photons or more never ends.
constexpr double kEndlessCount = 9007199254740992.0;  // 2^53
static_assert(kEndlessCount + 1 == kEndlessCount);

}  // namespace

void RunOutcome::Add(const RunCounts& run, const ScatterTally& t) {
  for (Counter c : kCounters) counts[c] += run.Counters[c];
  for (int k = 0; k <= 300; ++k) histogram[k] += run.EnergyHistogram[k];
  tally.Add(t);
}

void RunOutcome::Merge(const RunOutcome& o) {
  for (Counter c : kCounters) counts[c] += o.counts[c];
  for (int k = 0; k <= 300; ++k) histogram[k] += o.histogram[k];
  tally.Add(o.tally);
}

double StreamPhotons(double photons, std::uint64_t threads, std::uint64_t t) {
  if (!(photons >= 1)) return 0;
  if (photons >= kEndlessCount) return kEndlessCount;
  // Below 2^53 every whole count is exact in both types.
  const auto whole = static_cast<std::uint64_t>(photons);
  return static_cast<double>(whole / threads + (t < whole % threads ? 1 : 0));
}

void RunStreams(const RunState& base, std::uint64_t seed, StreamRange streams, double photons, ProgressSink* progress,
                RunOutcome& outcome, const std::atomic<bool>* cancel) {
  const unsigned threads = streams.count;
  if (threads == 0 || streams.first > 4294967295u - (threads - 1))
    throw std::invalid_argument("streams " + std::to_string(streams.first) + " to " +
                                std::to_string(static_cast<std::uint64_t>(streams.first) + threads - 1) +
                                " run past the last stream, 4294967295");
  FixedClock clock(base.View.clock ? base.View.clock->TimeOfDay() : "00:00:00");
  const int warmUp = WarmUpCount(clock);
  std::vector<RunOutcome> outcomes(threads);
  std::vector<std::exception_ptr> errors(threads);
  std::atomic<bool> stop{false};

  // No stream starts before every thread is up, so that a thread that
  // cannot be started leaves nothing half run.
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

  // Each thread makes its own copy of the state, so that what it writes
  // lives in its own memory and shares no cache line with another thread.
  auto work = [&](unsigned t) {
    {
      std::unique_lock<std::mutex> lock(gateMutex);
      gateChanged.wait(lock, [&] { return gate != Gate::Closed; });
      if (gate == Gate::CalledOff) return;
    }
    try {
      RunState st = base;
      ScatterTally tally;
      st.Generator.Rng.SeedFrom(LaggedFibonacciGenerator::StreamSeed(seed, streams.first + t));
      WarmUp(st.Generator, warmUp);
      StoppableTracer tracer(nullptr, t == 0 ? progress : nullptr, &tally, StopFlags{&stop, cancel});
      RunPhotonBatchWith(st.SetUp, st.Counts, st.Generator.Rng, st.Generator.RandomDraws,
                         StreamPhotons(photons, threads, t), tracer);
      outcomes[t].Add(st.Counts, tally);
    } catch (const BatchStopped&) {
    } catch (...) {
      errors[t] = std::current_exception();
      stop.store(true, std::memory_order_relaxed);
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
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
  if (cancel && cancel->load()) throw RunCancelled();
  for (const RunOutcome& o : outcomes) outcome.Merge(o);
}

}  // namespace quentra
