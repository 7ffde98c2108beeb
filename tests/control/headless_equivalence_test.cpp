// The headless batch and the desktop batch make the same draws in the same
// order: the same clock and settings give the same counters, histogram and
// generator state.
#include <gtest/gtest.h>

#include "control/run_control.h"
#include "test_support.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

struct Outcome {
  std::int64_t counts[5];
  std::array<std::int64_t, 301> histogram;
  std::array<std::int32_t, 56> table;
  std::int64_t posA, posB;
  bool operator==(const Outcome& o) const {
    return std::equal(counts, counts + 5, o.counts) && histogram == o.histogram && table == o.table &&
           posA == o.posA && posB == o.posB;
  }
};

Outcome Capture(const RunState& s) {
  return {{s.IncidentCount, s.TransmittedCount, s.PhotoelectricCount, s.CoherentCount, s.IncoherentCount},
          s.EnergyHistogram,
          s.Rng.RngTable,
          s.Rng.RngPosA,
          s.Rng.RngPosB};
}

void Configure(test::Rig& r, const char* kv, const char* photons) {
  Load(r.s);
  r.panel.SetText(TextBox::Text1, kv);
  r.panel.SetText(TextBox::Text6, photons);
}

TEST(HeadlessEquivalence, SameDrawsAsTheDesktopBatch) {
  for (const char* kv : {"100", "60", "149.5"}) {
    test::Rig desktop("08:17:42"), headless("08:17:42");
    desktop.s.PacingEnabled = false;  // pacing draws no numbers; leaving it out keeps the test quick
    Configure(desktop, kv, "300");
    Configure(headless, kv, "300");
    Start(desktop.s);
    HeadlessTracer tracer;
    StartWith(headless.s, [&] { RunPhotonBatchWith(headless.s, headless.s.Rng, tracer); });
    EXPECT_EQ(desktop.s.IncidentCount, 300);
    EXPECT_TRUE(Capture(desktop.s) == Capture(headless.s)) << kv << " kV";
    EXPECT_EQ(desktop.panel.GetText(TextBox::Text5), "300");
  }
}

}  // namespace
}  // namespace quentra
