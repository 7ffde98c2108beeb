// The scatter tallies add up with the counters of a real run.
#include "transport/scatter_tally.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "run_control/run_control.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

// Runs the same 3000-photon batch on two rigs, one with a tally attached to its headless tracer
// and one without. Equal counters and an equal generator table show that tallying takes no random
// numbers. The tallied run must also balance: a photon either leaves through a face or side or is
// absorbed.
TEST(ScatterTally, AddsUpWithTheCountersAndDrawsNothing) {
  test::Rig counted, plain;
  for (test::Rig* r : {&counted, &plain}) {
    r->s.View.PacingEnabled = false;
    Load(r->s);
    r->panel.SetText(TextBox::Text6, "3000");
    ASSERT_TRUE(PrepareSpectrum(r->s));
  }
  ScatterTally tally;
  HeadlessTracer withTally(nullptr, nullptr, &tally), without;
  test::RunBatch(counted.s, counted.s.Generator.Rng, withTally);
  test::RunBatch(plain.s, plain.s.Generator.Rng, without);

  const RunState& s = counted.s;
  EXPECT_EQ(s.Counts.Counters.Incident, plain.s.Counts.Counters.Incident);
  EXPECT_EQ(s.Counts.Counters.Incoherent, plain.s.Counts.Counters.Incoherent);
  EXPECT_EQ(s.Generator.Rng.RngTable, plain.s.Generator.Rng.RngTable);  // no extra draws
  EXPECT_EQ(tally.incident, s.Counts.Counters.Incident);
  EXPECT_EQ(tally.exitFace[ScatterTally::kPrimary], s.Counts.Counters.Transmitted);
  // The whole exitFace array is summed, because photons that scattered before leaving through that
  // face are not in Transmitted, which matches the kPrimary entry alone.
  std::int64_t left = tally.entranceFace + tally.sides;
  for (std::int64_t n : tally.exitFace) left += n;
  EXPECT_EQ(left + s.Counts.Counters.Photoelectric, s.Counts.Counters.Incident);
  EXPECT_GT(tally.ImpartedPerPhoton(), 0);
}

}  // namespace
}  // namespace quentra
