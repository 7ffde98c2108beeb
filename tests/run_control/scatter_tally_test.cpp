// The scatter tallies add up with the counters of a real run.
#include "transport/scatter_tally.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "run_control/run_control.h"
#include "tests/support/rig.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

TEST(ScatterTally, AddsUpWithTheCountersAndDrawsNothing) {
  test::Rig counted, plain;
  for (test::Rig* r : {&counted, &plain}) {
    r->s.PacingEnabled = false;
    Load(r->s);
    r->panel.SetText(TextBox::Text6, "3000");
    ASSERT_TRUE(PrepareSpectrum(r->s));
  }
  ScatterTally tally;
  HeadlessTracer withTally(nullptr, nullptr, &tally), without;
  RunPhotonBatchWith(counted.s, counted.s.Rng, withTally);
  RunPhotonBatchWith(plain.s, plain.s.Rng, without);

  const RunState& s = counted.s;
  EXPECT_EQ(s.IncidentCount, plain.s.IncidentCount);
  EXPECT_EQ(s.IncoherentCount, plain.s.IncoherentCount);
  EXPECT_EQ(s.Rng.RngTable, plain.s.Rng.RngTable);  // no extra draws
  EXPECT_EQ(tally.incident, s.IncidentCount);
  EXPECT_EQ(tally.exitFace[ScatterTally::kPrimary], s.TransmittedCount);
  std::int64_t left = tally.entranceFace + tally.sides;
  for (std::int64_t n : tally.exitFace) left += n;
  EXPECT_EQ(left + s.PhotoelectricCount, s.IncidentCount);
  EXPECT_GT(tally.ImpartedPerPhoton(), 0);
}

}  // namespace
}  // namespace quentra
