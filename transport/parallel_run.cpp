#include "transport/parallel_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

#include "control/memory_ports.h"
#include "control/text_number.h"
#include "transport/photon_batch.h"

namespace quentra {

void RunOutcome::Add(const RunState& s, const ScatterTally& t) {
  counts[0] += s.IncidentCount;
  counts[1] += s.TransmittedCount;
  counts[2] += s.PhotoelectricCount;
  counts[3] += s.CoherentCount;
  counts[4] += s.IncoherentCount;
  for (int k = 0; k <= 300; ++k) histogram[k] += s.EnergyHistogram[k];
  tally.Add(t);
}

void RunOutcome::Merge(const RunOutcome& o) {
  for (int i = 0; i < 5; ++i) counts[i] += o.counts[i];
  for (int k = 0; k <= 300; ++k) histogram[k] += o.histogram[k];
  tally.Add(o.tally);
}

void RunStreams(const RunState& base, std::uint64_t seed, unsigned threads, double photons,
                ProgressSink* progress, RunOutcome& outcome) {
  const double whole = std::floor(std::max(0.0, photons));
  FixedClock clock(base.clock ? base.clock->TimeOfDay() : "00:00:00");
  const int warmUp = LaggedFibonacciGenerator::WarmUpCount(clock);
  std::vector<RunOutcome> outcomes(threads);
  // Each thread makes its own copy of the state, so that what it writes
  // lives in its own memory and shares no cache line with another thread.
  auto work = [&](unsigned t) {
    RunState st = base;
    MemoryPanel panel;
    ScatterTally tally;
    st.panel = &panel;
    const double share = std::floor(whole / threads) + (std::fmod(whole, threads) > t ? 1 : 0);
    panel.SetText(TextBox::Text6, NumberToText(static_cast<std::int64_t>(share)));
    st.Rng.SeedFrom(LaggedFibonacciGenerator::StreamSeed(seed, t));
    for (int i = 0; i < warmUp; ++i) st.RandomDraws[1] = st.Rng.NextRandom();
    HeadlessTracer tracer(nullptr, t == 0 ? progress : nullptr, &tally);
    RunPhotonBatchWith(st, st.Rng, tracer);
    RunOutcome mine;
    mine.Add(st, tally);
    outcomes[t] = mine;
  };
  // A stream that fails (a scattering that finds no angle) must not end the
  // process from its thread: its error is passed on once every thread is in.
  std::vector<std::exception_ptr> errors(threads);
  auto guarded = [&](unsigned t) {
    try {
      work(t);
    } catch (...) {
      errors[t] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(guarded, t);
  guarded(0);
  for (std::thread& th : pool) th.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  for (const RunOutcome& o : outcomes) outcome.Merge(o);
}

}  // namespace quentra
