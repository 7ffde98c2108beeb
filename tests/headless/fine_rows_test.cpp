// The rows of quentra-sim validate on the fine generator: the transmission
// batches over threads, the agreement test they are judged by, and the
// angle rows against the continuous densities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "headless/headless_run.h"
#include "headless/validation.h"
#include "tests/support/shipped_data.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"

namespace quentra {
namespace {

std::unique_ptr<HeadlessRun> ShippedSetUp(const char* kv, const char* inherent, const char* al) {
  HeadlessRunRequest request;
  request.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  request.Generator.Clock = "12:34:56";
  request.Tube = {EntryReading::Of(kv), EntryReading::Of(inherent), EntryReading::Of(al), EntryReading::Of("0")};
  return std::make_unique<HeadlessRun>(request);
}

// Split any way, the photons follow the same histories: the counts of one
// batch, whatever the number of threads, also when the photons do not
// share out evenly (more threads than photons included).
TEST(FineBatchCounts, AreTheSameOnAnyNumberOfThreads) {
  const auto run = ShippedSetUp("100", "2.5", "1");
  const PhysicsSetUp& setup = run->State().SetUp;
  constexpr std::uint64_t kPhotons = 20011;
  RunCounts one;
  HeadlessTracer tracer;
  RunFinePhotonBatch(setup, one, 5, 0, kPhotons, tracer);
  ASSERT_GT(one.Counters.Transmitted, 0);
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_EQ(FineBatchCounts(setup, 5, kPhotons, threads), one.Counters);
  }
  RunCounts few;
  RunFinePhotonBatch(setup, few, 5, 0, 3, tracer);
  EXPECT_EQ(FineBatchCounts(setup, 5, 3, 8), few.Counters);
  EXPECT_EQ(FineBatchCounts(setup, 5, 0, 4), Counts{});
}

// The fine draws with the program's cap put back: no free path longer than
// ln 16384.1 = 9.70 mean free paths.
class CappedDraws : public PhotonDraws {
 public:
  using PhotonDraws::PhotonDraws;
  double DrawPositive(int slot) {
    const double r = std::max(PhotonDraws::DrawPositive(slot), kSmallest);
    Store(slot, r);
    return r;
  }

 private:
  static constexpr double kSmallest = 1 / 16384.1;
};

// At 25 kV Beer-Lambert lets primaries through only past the cap: the same
// photons, seed and agreement test pass uncapped and fail capped.
TEST(TransmissionAgreement, CatchesACappedFreePathAt25kV) {
  const auto run = ShippedSetUp("25", "2.5", "0");
  const PhysicsSetUp& setup = run->State().SetUp;
  const double expected = BeerLambertTransmission(setup);
  EXPECT_NEAR(expected, 6.862e-6, 0.001e-6);
  constexpr std::uint64_t kPhotons = 2000000;  // some 14 primaries expected through
  constexpr std::uint64_t kSeed = 11;

  const Counts fine = FineBatchCounts(setup, kSeed, kPhotons, FineBatchThreads());
  const FractionAgreement uncapped = TransmissionAgreement(fine, expected);
  EXPECT_TRUE(uncapped.Agrees) << "observed " << uncapped.Observed << ", z " << uncapped.Z;

  RunCounts counts;
  HeadlessTracer tracer;
  CappedDraws draw(kSeed, 0);
  const MaterialRegistry materials = RegisteredMaterials(setup);
  for (std::uint64_t i = 0; i < kPhotons; ++i) RunPhotonHistory(setup, materials, counts, draw, tracer);
  ASSERT_EQ(counts.Counters.Incident, fine.Incident);
  EXPECT_LT(counts.Counters.Transmitted, fine.Transmitted / 4);
  const FractionAgreement capped = TransmissionAgreement(counts.Counters, expected);
  EXPECT_FALSE(capped.Agrees) << "observed " << capped.Observed << ", z " << capped.Z;
  EXPECT_LT(capped.Z, -4);
}

// The standard error comes from the run's own counts: with none through (or
// all) it is 0, and the row agrees only with an equal expectation; a run of
// no photons agrees with nothing.
TEST(TransmissionAgreement, JudgesByTheObservedFraction) {
  const auto counts = [](std::int64_t incident, std::int64_t transmitted) {
    Counts c;
    c.Incident = incident;
    c.Transmitted = transmitted;
    return c;
  };
  const struct {
    Counts Seen;
    double Expected;
    bool Agrees;
    double Z;
  } kCases[] = {
      {counts(10000, 100), 0.0100, true, 0},                      // σ = 0.000995
      {counts(10000, 100), 0.0100 + 3.9 * 0.000995, true, -3.9},  // inside 4σ
      {counts(10000, 100), 0.0100 - 4.1 * 0.000995, false, 4.1},  // outside, above
      {counts(10000, 0), 1e-6, false, -std::numeric_limits<double>::infinity()},
      {counts(10000, 0), 0, true, 0},
      {counts(10000, 10000), 1, true, 0},
      {counts(0, 0), 0, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Seen.Transmitted) + " of " + std::to_string(c.Seen.Incident) + " against " +
                 std::to_string(c.Expected));
    const FractionAgreement a = TransmissionAgreement(c.Seen, c.Expected);
    EXPECT_EQ(a.Agrees, c.Agrees);
    if (std::isinf(c.Z)) {
      EXPECT_EQ(a.Z, c.Z);
    } else {
      EXPECT_NEAR(a.Z, c.Z, 0.01);
    }
  }
}

// Enough photons for 400 expected primaries, at least the rows' 400000, in
// whole hundred thousands; none when even the most would not do.
TEST(TransmissionRowPhotons, ExpectAtLeast400Primaries) {
  const struct {
    double Expected;
    std::uint64_t Photons;
  } kCases[] = {
      {0.012155, 400000},
      {2.533e-3, 400000},
      {9.158e-5, 4400000},
      {6.862e-6, 58300000},
      {2.1e-6, 190500000},
      {1.99e-6, 0},
      {0, 0},
      {std::nan(""), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Expected);
    const std::uint64_t n = TransmissionRowPhotons(c.Expected);
    EXPECT_EQ(n, c.Photons);
    if (n > 0) {
      EXPECT_GE(c.Expected * static_cast<double>(n), kLeastExpectedPrimaries);
    }
  }
}

// The fine angle rows pass on (nearly) every seed, with the spread of p
// values of a fair test: of 20 seeds, two or more below 0.001 or six or more
// below 0.05 would each happen by chance less than once in a thousand.
TEST(FineAngleRows, PassOnManySeeds) {
  const PhysicsTables& t = test::ShippedTables();
  constexpr int kSeeds = 20;
  for (bool incoherent : {true, false})
    for (double E : {30.0, 100.0}) {
      SCOPED_TRACE(std::string(incoherent ? "incoherent " : "coherent ") + std::to_string(E) + " keV");
      int failed = 0, below5Percent = 0;
      for (int seed = 1; seed <= kSeeds; ++seed) {
        const ChiSquare chi = FineScatterAngleTest(t, seed, incoherent, E, kAngleSamples);
        failed += !(chi.P > kMinPValue);
        below5Percent += chi.P < 0.05;
      }
      EXPECT_LE(failed, 1);
      EXPECT_LE(below5Percent, 5);
    }
}

// The fine draws need the continuous coherent form: at 100 keV, where the
// backward bins hold one or two of the program generator's values each, the
// discrete form fails a large sample of fine draws that the continuous one
// passes.
TEST(FineAngleRows, CoherentDrawsFollowTheContinuousFormNotTheDiscrete) {
  const PhysicsTables& t = test::ShippedTables();
  constexpr int kSamples = 4000000;
  const auto counts = SampleFineAngleHistogram(t, 3, false, 100, kSamples);
  EXPECT_GT(PearsonTest(counts, CoherentDensityBinProbabilities(t, 100), kSamples).P, kMinPValue);
  EXPECT_LT(PearsonTest(counts, CoherentBinProbabilities(t, 100), kSamples).P, 1e-9);
}

}  // namespace
}  // namespace quentra
