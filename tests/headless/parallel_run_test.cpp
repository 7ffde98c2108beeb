#include "headless/parallel_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "headless/headless_run.h"
#include "run_control/run_control.h"
#include "run_state/text_number.h"
#include "tests/support/rig.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

// 2^53: from here on the batch's counter i = i + 1 no longer advances, so a
// batch of this many photons or more never ends.
constexpr double kTwoTo53 = 9007199254740992.0;

// Tables that give no scattering angle: the error of the stream that meets
// them ends the whole run, from whichever thread.
TEST(RunStreams, TablesWithoutAnglesEndTheRunWithTheSamplingError) {
  test::Rig r;
  InitSimulation(r.s);
  r.s.View.PacingEnabled = false;
  r.panel.SetText(TextBox::Text1, "100");
  r.panel.SetText(TextBox::Text2, "2.5");
  r.panel.SetText(TextBox::Text3, "1");
  r.panel.SetText(TextBox::Text4, "0");
  ASSERT_TRUE(PrepareSpectrum(r.s));
  for (int i = 1; i <= 45; ++i) r.s.SetUp.Tables.MomentumGrid[i] += 13;
  RunOutcome outcome;
  EXPECT_THROW(RunStreams(r.s, 1, StreamRange{0, 3}, 50, nullptr, outcome), SamplingError);
}

TEST(StreamPhotons, SharesTheWholePhotonsOfOneStream) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    double photons;
    std::vector<double> shares;  // one per thread
  };
  const Row rows[] = {
      {"even split", 9, {3, 3, 3}},
      {"the first streams take the rest", 11, {4, 4, 3}},
      {"a fraction is cut off", 2.7, {1, 1}},
      {"fewer photons than streams", 2, {1, 1, 0}},
      {"below one photon, none", 0.9, {0, 0}},
      {"a negative count, none", -7, {0, 0}},
      {"minus infinity, none", -inf, {0, 0}},
      {"the largest count that ends", kTwoTo53 - 1, {kTwoTo53 / 2, kTwoTo53 / 2 - 1}},
      {"the largest count that ends, one stream", kTwoTo53 - 1, {kTwoTo53 - 1}},
      // Counts that never end in one stream never end in any.
      {"2^53 never ends", kTwoTo53, {kTwoTo53, kTwoTo53}},
      {"beyond 64-bit integers", 2e19, {kTwoTo53, kTwoTo53}},
      {"1e20 over three", 1e20, {kTwoTo53, kTwoTo53, kTwoTo53}},
      {"infinity", inf, {kTwoTo53, kTwoTo53}},
  };
  for (const Row& row : rows) {
    const unsigned threads = static_cast<unsigned>(row.shares.size());
    for (unsigned t = 0; t < threads; ++t) {
      const double share = StreamPhotons(row.photons, threads, t);
      EXPECT_EQ(share, row.shares[t]) << row.name << ", stream " << t;
      // The stream reads its share back from its photon entry.
      EXPECT_EQ(TextToNumber(NumberToText(static_cast<std::int64_t>(share))), share) << row.name;
    }
  }
  static_assert(kTwoTo53 + 1 == kTwoTo53, "the batch's double counter stalls at 2^53");
}

// Fails stream 0 at its first progress report.
class ThrowingProgress : public ProgressSink {
 public:
  void Progress(std::int64_t) override { throw std::runtime_error("stream 0 failed"); }
};

TEST(RunStreams, AFailingStreamEndsTheRunWithItsError) {
  test::Rig rig("00:00:00");
  rig.s.View.PacingEnabled = false;
  rig.s.Generator.UseSeed = true;
  rig.s.Generator.Seed = 3;
  Load(rig.s);
  ASSERT_TRUE(PrepareSpectrum(rig.s));
  ThrowingProgress progress;  // first report at photon 65536 of stream 0
  RunOutcome outcome;
  EXPECT_THROW(RunStreams(rig.s, 3, StreamRange{0, 4}, 4 * 70000.0, &progress, outcome), std::runtime_error);
  EXPECT_EQ(outcome.counts.Incident, 0);  // nothing of a failed run is added up
}

// Runs of seed 7 of the default spectrum, as the headless tool runs them: one
// stream on the state itself, several as RunStreams' streams.
struct SeededRun {
  RunOutcome Run(StreamRange streams, double photons, const std::atomic<bool>* cancel = nullptr) {
    HeadlessRunRequest request;
    request.data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
    request.seed = WholeArgument::FromNumber(7);
    request.threads = WholeArgument::FromNumber(streams.count);
    request.firstStream = WholeArgument::FromNumber(streams.first);
    request.photons = NumberToText(static_cast<std::int64_t>(photons));
    return RunHeadless(request, {nullptr, nullptr, cancel});
  }
};

void ExpectSameCounts(const RunOutcome& a, const RunOutcome& b, const char* what) {
  EXPECT_EQ(a.counts, b.counts) << what;
  EXPECT_EQ(a.histogram, b.histogram) << what;
  for (int k = 0; k < ScatterTally::kKinds; ++k) EXPECT_EQ(a.tally.exitFace[k], b.tally.exitFace[k]) << what;
  EXPECT_EQ(a.tally.entranceFace, b.tally.entranceFace) << what;
  EXPECT_EQ(a.tally.sides, b.tally.sides) << what;
  EXPECT_EQ(a.tally.exitSpectrum, b.tally.exitSpectrum) << what;
  EXPECT_EQ(a.tally.incidentEnergy.Decimal(), b.tally.incidentEnergy.Decimal()) << what;
  EXPECT_EQ(a.tally.leavingEnergy.Decimal(), b.tally.leavingEnergy.Decimal()) << what;
  EXPECT_EQ(a.tally.ImpartedPerPhoton(), b.tally.ImpartedPerPhoton()) << what;
}

// Streams run apart add up to the run that takes them together, when each
// stream gets the same photons.
TEST(RunStreams, StreamRangesRunApartAddUpToTheWholeRun) {
  SeededRun run;
  const RunOutcome whole = run.Run({0, 6}, 6 * 300.0);
  RunOutcome halves = run.Run({0, 3}, 3 * 300.0);
  halves.Merge(run.Run({3, 3}, 3 * 300.0));
  ExpectSameCounts(whole, halves, "two ranges of three");
  RunOutcome ones;
  for (unsigned k = 6; k-- > 0;) ones.Merge(run.Run({k, 1}, 300));  // in any order
  ExpectSameCounts(whole, ones, "six single streams");
  EXPECT_EQ(whole.counts.Incident, 1800);
  // Another range is other photons.
  EXPECT_NE(run.Run({1, 1}, 300).histogram, run.Run({0, 1}, 300).histogram);
}

TEST(RunStreams, ARangePastTheLastStreamIsRefused) {
  test::Rig rig("00:00:00");
  rig.s.View.PacingEnabled = false;
  Load(rig.s);
  ASSERT_TRUE(PrepareSpectrum(rig.s));
  RunOutcome outcome;
  EXPECT_THROW(RunStreams(rig.s, 7, {4294967295u, 2}, 2, nullptr, outcome), std::invalid_argument);
  EXPECT_THROW(RunStreams(rig.s, 7, {0, 0}, 2, nullptr, outcome), std::invalid_argument);
  RunStreams(rig.s, 7, {4294967295u, 1}, 2, nullptr, outcome);  // the last stream itself
  EXPECT_EQ(outcome.counts.Incident, 2);
}

TEST(RunStreams, ACancelledRunStopsAndAddsNothing) {
  test::Rig rig("00:00:00");
  rig.s.View.PacingEnabled = false;
  Load(rig.s);
  ASSERT_TRUE(PrepareSpectrum(rig.s));
  const std::atomic<bool> cancel{true};
  RunOutcome outcome;
  EXPECT_THROW(RunStreams(rig.s, 7, {0, 2}, 2 * 1e12, nullptr, outcome, &cancel), RunCancelled);
  EXPECT_EQ(outcome.counts.Incident, 0);
}

}  // namespace
}  // namespace quentra
