// The per-photon sums of real runs, and the figures and standard errors
// worked out from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "headless/headless_run.h"
#include "tests/support/shipped_data.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"
#include "transport/scatter_tally.h"

namespace quentra {
namespace {

// The set-up of a headless run of the shipped data at kv kV.
HeadlessRun RunAt(const char* kv) {
  HeadlessRunRequest request;
  request.data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  request.clock = "12:34:56";
  request.photons = "1";
  request.tube = {EntryReading::Of(kv), EntryReading::Of("2.5"), EntryReading::Of("1"), EntryReading::Of("0")};
  return HeadlessRun(request);
}

double KeV(EnergySum::Units units) { return static_cast<double>(units) / EnergySum::kUnitsPerKeV; }

// What the interactions impart and what leaves add up to what came in, to
// within the rounding of each photon's imparted energy to 2^-24 keV; at 30 kV
// many photons end by absorption, at 100 kV many by incoherent scatterings.
TEST(ScatterTally, ImpartedAndLeavingMakeUpTheIncidentEnergy) {
  for (const char* kv : {"100", "30"}) {
    const HeadlessRun run = RunAt(kv);
    constexpr std::uint64_t kPhotons = 4000;
    RunCounts counts;
    ScatterTally tally;
    HeadlessTracer tracer(nullptr, nullptr, &tally);
    RunFinePhotonBatch(run.State().SetUp, counts, 11, 0, kPhotons, tracer);
    ASSERT_EQ(tally.incident, static_cast<std::int64_t>(kPhotons)) << kv;
    ASSERT_GT(counts.Counters.Photoelectric, 0) << kv;
    ASSERT_GT(counts.Counters.Incoherent, 0) << kv;

    // In units of 2^-60 keV, exactly: the imparted sum's coarse units are
    // 2^36 of them.
    const EnergySum::Units imparted = tally.impartedUnits << 36;
    const EnergySum::Units in = tally.incidentEnergy.units, out = tally.leavingEnergy.units;
    const EnergySum::Units balance = imparted + out;
    const EnergySum::Units gap = balance > in ? balance - in : in - balance;
    EXPECT_LE(KeV(gap), kPhotons * 0x1p-25) << kv << " kV: imparted " << KeV(imparted) << " keV, leaving " << KeV(out)
                                            << " keV, incident " << KeV(in) << " keV";
    // Not all of it in one place.
    EXPECT_GT(KeV(imparted), 0.2 * KeV(in)) << kv;
    EXPECT_GT(KeV(out), 0.01 * KeV(in)) << kv;
  }
}

}  // namespace
}  // namespace quentra
