#include "headless/parallel_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <vector>

#include "headless/headless_run.h"
#include "run_setup/run_setup.h"
#include "run_state/text_number.h"
#include "tests/support/default_set_up.h"
#include "tests/support/rig.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

using test::DefaultSetUp;

void ExpectSameOutcome(const RunOutcome& a, const RunOutcome& b, const std::string& what) {
  EXPECT_EQ(a.Counters, b.Counters) << what;
  EXPECT_EQ(a.Histogram, b.Histogram) << what;
  for (int k = 0; k < ScatterTally::kKinds; ++k) EXPECT_EQ(a.Tally.ExitFace[k], b.Tally.ExitFace[k]) << what;
  EXPECT_EQ(a.Tally.EntranceFace, b.Tally.EntranceFace) << what;
  EXPECT_EQ(a.Tally.Sides, b.Tally.Sides) << what;
  EXPECT_EQ(a.Tally.ExitSpectrum, b.Tally.ExitSpectrum) << what;
  EXPECT_EQ(a.Tally.IncidentEnergy.Decimal(), b.Tally.IncidentEnergy.Decimal()) << what;
  EXPECT_EQ(a.Tally.LeavingEnergy.Decimal(), b.Tally.LeavingEnergy.Decimal()) << what;
}

RunOutcome Range(const DefaultSetUp& d, std::uint64_t seed, PhotonRange range, unsigned threads,
                 const RoundRule* rule = nullptr) {
  RunOutcome o;
  RunPhotonRange(d.setup(), seed, range, threads, nullptr, o, nullptr, rule);
  return o;
}

// Photon i's history is keyed by the seed and i: the thread count and the
// split of the photons into ranges change nothing.
TEST(RunPhotonRange, TheOutcomeIsTheSameOnAnyThreadsAndOverAnySplit) {
  const DefaultSetUp d;
  const RunOutcome whole = Range(d, 7, {0, 5000}, 1);
  EXPECT_EQ(whole.Counters.Incident, 5000);
  for (unsigned threads : {2u, 3u, 7u, 16u})
    ExpectSameOutcome(whole, Range(d, 7, {0, 5000}, threads), std::to_string(threads) + " threads");
  // Uneven pieces, not on chunk boundaries, added up in any order.
  RunOutcome pieces;
  for (const PhotonRange& r :
       {PhotonRange{4321, 679}, PhotonRange{0, 1}, PhotonRange{1, 1000}, PhotonRange{1001, 3320}})
    pieces.Merge(Range(d, 7, r, 3));
  ExpectSameOutcome(whole, pieces, "four ranges");
  // Other photons, or another seed, are other histories.
  EXPECT_NE(Range(d, 7, {5000, 5000}, 2).Histogram, whole.Histogram);
  EXPECT_NE(Range(d, 8, {0, 5000}, 2).Histogram, whole.Histogram);
}

TEST(RunPhotonRange, RangesAtTheEndOfTheIndicesRunAndPastItAreRefused) {
  const DefaultSetUp d;
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(Range(d, 1, {last - 9, 10}, 3).Counters.Incident, 10);  // the last photon itself
  EXPECT_THROW(Range(d, 1, {last - 9, 11}, 3), std::invalid_argument);
  EXPECT_THROW(Range(d, 1, {0, 10}, 0), std::invalid_argument);
  EXPECT_EQ(Range(d, 1, {5, 0}, 3).Counters.Incident, 0);
}

// The rule is asked after whole rounds only, so the run stops at the same
// photon on any number of threads.
TEST(RunPhotonRange, ARuleStopsAfterTheSameWholeRoundOnAnyThreads) {
  const DefaultSetUp d;
  std::vector<std::int64_t> asked;
  RoundRule rule{1000, [&](const RunOutcome& o) {
                   asked.push_back(o.Counters.Incident);
                   return o.Counters.Transmitted >= 40;
                 }};
  const RunOutcome one = Range(d, 3, {100, 1000000}, 1, &rule);
  const std::vector<std::int64_t> askedOnOne = asked;
  ASSERT_GE(askedOnOne.size(), 2u);
  for (std::size_t k = 0; k < askedOnOne.size(); ++k) EXPECT_EQ(askedOnOne[k], std::int64_t(1000 * (k + 1)));
  EXPECT_GE(one.Counters.Transmitted, 40);
  asked.clear();
  const RunOutcome seven = Range(d, 3, {100, 1000000}, 7, &rule);
  EXPECT_EQ(asked, askedOnOne);
  ExpectSameOutcome(one, seven, "seven threads");
  ExpectSameOutcome(one, Range(d, 3, {100, static_cast<std::uint64_t>(one.Counters.Incident)}, 4), "the plain range");
  // The last round may be short: a range shorter than a round is one round.
  asked.clear();
  RoundRule never{1000, [&](const RunOutcome& o) {
                    asked.push_back(o.Counters.Incident);
                    return false;
                  }};
  EXPECT_EQ(Range(d, 3, {0, 2500}, 2, &never).Counters.Incident, 2500);
  EXPECT_EQ(asked, (std::vector<std::int64_t>{1000, 2000}));
}

// Tables that give no scattering angle: the error of the thread that meets
// them ends the whole run, from whichever thread.
TEST(RunPhotonRange, AFailingPhotonEndsTheRunWithItsErrorAndAddsNothing) {
  DefaultSetUp d;
  for (int i = 1; i <= 45; ++i) d.Bench.S.SetUp.Tables.MomentumGrid[i] += 13;
  RunOutcome outcome;
  EXPECT_THROW(RunPhotonRange(d.setup(), 1, {0, 50000}, 3, nullptr, outcome), SamplingError);
  EXPECT_EQ(outcome.Counters.Incident, 0);
}

// Fails at its first report.
class ThrowingProgress : public ProgressSink {
 public:
  void Progress(std::int64_t) override { throw std::runtime_error("progress failed"); }
};

TEST(RunPhotonRange, AFailingProgressEndsTheRun) {
  const DefaultSetUp d;
  ThrowingProgress progress;  // first report at 65536 photons done
  RunOutcome outcome;
  EXPECT_THROW(RunPhotonRange(d.setup(), 3, {0, 200000}, 4, &progress, outcome), std::runtime_error);
  EXPECT_EQ(outcome.Counters.Incident, 0);
}

TEST(RunPhotonRange, ACancelledRunStopsAndAddsNothing) {
  const DefaultSetUp d;
  const std::atomic<bool> cancel{true};
  RunOutcome outcome;
  EXPECT_THROW(RunPhotonRange(d.setup(), 7, {0, std::uint64_t{1} << 40}, 2, nullptr, outcome, &cancel), RunCancelled);
  EXPECT_EQ(outcome.Counters.Incident, 0);
}

// The headless entry runs seeded photons as RunPhotonRange does, and with
// tracks (one thread, on its own state) the same photons again.
TEST(RunPhotonRange, TheHeadlessRunWithTracksRunsTheSamePhotons) {
  const DefaultSetUp d;
  HeadlessRunRequest request;
  request.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  request.Generator.Seed = WholeArgument::FromNumber(7);
  request.Photons.First = WholeArgument::FromNumber(1234);
  request.Photons.Count = "3000";
  request.Generator.Threads = WholeArgument::FromNumber(5);
  const RunOutcome threaded = RunHeadless(request);
  ExpectSameOutcome(threaded, Range(d, 7, {1234, 3000}, 1), "RunPhotonRange");
  request.Generator.Threads.reset();
  request.Tallies.Tracks = true;
  struct NoTracks : TrackSink {
    void Point(std::int64_t, TrackPointKind, double, double, double, int) override {}
    void Exit(std::int64_t, const PhotonState&, const ScenePoint&) override {}
  } sink;
  ExpectSameOutcome(threaded, RunHeadless(request, {&sink}), "with tracks");
}

}  // namespace
}  // namespace quentra
