// The headless batch and the desktop batch make the same draws in the same
// order: the same clock and settings give the same counters, histogram and
// generator state.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "display/track_drawing.h"
#include "run_control/run_control.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

struct Outcome {
  Counts Counters;
  std::array<std::int64_t, 301> Histogram;
  std::array<std::int32_t, 56> Table;
  std::int64_t PosA, PosB;
  bool operator==(const Outcome& o) const {
    return Counters == o.Counters && Histogram == o.Histogram && Table == o.Table && PosA == o.PosA && PosB == o.PosB;
  }
};

Outcome Capture(const RunState& s) {
  return {s.Counts.Counters, s.Counts.EnergyHistogram, s.Generator.Rng.RngTable, s.Generator.Rng.RngPosA,
          s.Generator.Rng.RngPosB};
}

void Configure(test::Rig& r, const char* kv, const char* photons) {
  Load(r.S);
  r.Panel.SetText(TextBox::Text1, kv);
  r.Panel.SetText(TextBox::Text6, photons);
}

TEST(HeadlessEquivalence, SameDrawsAsTheDesktopBatch) {
  for (const char* kv : {"100", "60", "149.5"}) {
    test::Rig desktop("08:17:42"), headless("08:17:42");
    desktop.S.View.PacingEnabled = false;  // pacing draws no numbers; leaving it out keeps the test quick
    Configure(desktop, kv, "300");
    Configure(headless, kv, "300");
    Start(desktop.S);
    HeadlessTracer tracer;
    StartWith(headless.S, [&] { test::RunBatch(headless.S, headless.S.Generator.Rng, tracer); });
    EXPECT_EQ(desktop.S.Counts.Counters.Incident, 300);
    EXPECT_TRUE(Capture(desktop.S) == Capture(headless.S)) << kv << " kV";
    EXPECT_EQ(desktop.Panel.GetText(TextBox::Text5), "300");
  }
}

// The generator behind a source that does not tell its values' indices: the
// batch then works out from each number what it otherwise looks up.
struct UnindexedSource {
  LaggedFibonacciGenerator& G;
  double NextRandom() { return G.NextRandom(); }
};
static_assert(!IndexedSource<UnindexedSource>);

struct PointLog : ExitLineSink {
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    Points.push_back({static_cast<double>(photon), static_cast<double>(kind), x, y, z, static_cast<double>(colour)});
  }
  std::vector<std::array<double, 6>> Points;
};

TEST(HeadlessEquivalence, LookedUpValuesGiveTheTracksOfTheWorkedOutOnes) {
  for (const char* kv : {"100", "60", "149.5"}) {
    test::Rig tabled("08:17:42"), plain("08:17:42");
    Configure(tabled, kv, "2000");
    Configure(plain, kv, "2000");
    ASSERT_TRUE(tabled.S.SetUp.ValueTables && tabled.S.SetUp.ValueTables->Fits(tabled.S.SetUp.Tables));
    PointLog tabledPoints, plainPoints;
    HeadlessTracer tabledTracer(&tabledPoints), plainTracer(&plainPoints);
    UnindexedSource source{plain.S.Generator.Rng};
    StartWith(tabled.S, [&] { test::RunBatch(tabled.S, tabled.S.Generator.Rng, tabledTracer); });
    StartWith(plain.S, [&] { test::RunBatch(plain.S, source, plainTracer); });
    ASSERT_TRUE(SpectrumValueBinsFit(tabled.S.SetUp));
    EXPECT_EQ(tabled.S.Counts.Counters.Incident, 2000);
    EXPECT_TRUE(Capture(tabled.S) == Capture(plain.S)) << kv << " kV";
    EXPECT_EQ(tabled.S.Generator.RandomDraws, plain.S.Generator.RandomDraws) << kv << " kV";
    EXPECT_TRUE(tabledPoints.Points == plainPoints.Points) << kv << " kV";
  }
}

// Tables that no longer fit the data (changed after Load) are not used: the
// batch works its numbers out, as a source without indices makes it.
TEST(HeadlessEquivalence, TablesThatNoLongerFitAreLeftAside) {
  test::Rig changed("08:17:42"), plain("08:17:42");
  Configure(changed, "100", "500");
  Configure(plain, "100", "500");
  for (test::Rig* r : {&changed, &plain}) r->S.SetUp.Tables.FormFactorCdf[12] *= 1.01;
  EXPECT_FALSE(changed.S.SetUp.ValueTables->Fits(changed.S.SetUp.Tables));
  HeadlessTracer a, b;
  UnindexedSource source{plain.S.Generator.Rng};
  StartWith(changed.S, [&] { test::RunBatch(changed.S, changed.S.Generator.Rng, a); });
  StartWith(plain.S, [&] { test::RunBatch(plain.S, source, b); });
  EXPECT_TRUE(Capture(changed.S) == Capture(plain.S));
}

}  // namespace
}  // namespace quentra
