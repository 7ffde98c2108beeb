// The fine generator's batch on a computed spectrum: its primaries cross the
// phantom as Beer-Lambert expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "headless/headless_run.h"
#include "headless/validation.h"
#include "tests/support/shipped_data.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"

namespace quentra {
namespace {

// 20 000 photons (some 240 of them through) at a fixed seed on the 100 kV
// set-up of a headless run: the transmitted fraction within 5 binomial
// standard errors.
TEST(FinePhotonBatch, PrimaryTransmissionFollowsBeerLambertAt100kV) {
  constexpr std::uint64_t kPhotons = 20000;
  HeadlessRunRequest request;
  request.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  request.Generator.Clock = "12:34:56";
  request.Photons.Count = std::to_string(kPhotons);
  request.Tube = {EntryReading::Of("100"), EntryReading::Of("2.5"), EntryReading::Of("1"), EntryReading::Of("0")};
  const HeadlessRun run(request);
  const PhysicsSetUp& setup = run.State().SetUp;

  RunCounts counts;
  HeadlessTracer tracer;
  RunFinePhotonBatch(setup, counts, 7, 0, kPhotons, tracer);
  ASSERT_EQ(counts.Counters.Incident, static_cast<std::int64_t>(kPhotons));

  const double n = kPhotons;
  const double expected = BeerLambertTransmission(setup);
  const double observed = counts.Counters.Transmitted / n;
  const double standardError = std::sqrt(expected * (1 - expected) / n);
  EXPECT_GT(expected, 0.01);
  EXPECT_LE(std::fabs(observed - expected), 5 * standardError)
      << "observed " << observed << ", Beer-Lambert " << expected << ", standard error " << standardError;
}

}  // namespace
}  // namespace quentra
