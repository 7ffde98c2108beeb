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
  Counts counts;
  std::array<std::int64_t, 301> histogram;
  std::array<std::int32_t, 56> table;
  std::int64_t posA, posB;
  bool operator==(const Outcome& o) const {
    return counts == o.counts && histogram == o.histogram && table == o.table && posA == o.posA && posB == o.posB;
  }
};

Outcome Capture(const RunState& s) {
  return {s.Counts.Counters, s.Counts.EnergyHistogram, s.Generator.Rng.RngTable, s.Generator.Rng.RngPosA,
          s.Generator.Rng.RngPosB};
}

void Configure(test::Rig& r, const char* kv, const char* photons) {
  Load(r.s);
  r.panel.SetText(TextBox::Text1, kv);
  r.panel.SetText(TextBox::Text6, photons);
}

TEST(HeadlessEquivalence, SameDrawsAsTheDesktopBatch) {
  for (const char* kv : {"100", "60", "149.5"}) {
    test::Rig desktop("08:17:42"), headless("08:17:42");
    desktop.s.View.PacingEnabled = false;  // pacing draws no numbers; leaving it out keeps the test quick
    Configure(desktop, kv, "300");
    Configure(headless, kv, "300");
    Start(desktop.s);
    HeadlessTracer tracer;
    StartWith(headless.s, [&] { test::RunBatch(headless.s, headless.s.Generator.Rng, tracer); });
    EXPECT_EQ(desktop.s.Counts.Counters.Incident, 300);
    EXPECT_TRUE(Capture(desktop.s) == Capture(headless.s)) << kv << " kV";
    EXPECT_EQ(desktop.panel.GetText(TextBox::Text5), "300");
  }
}

// The generator behind a source that does not tell its values' indices: the
// batch then works out from each number what it otherwise looks up.
struct UnindexedSource {
  LaggedFibonacciGenerator& g;
  double NextRandom() { return g.NextRandom(); }
};
static_assert(!IndexedSource<UnindexedSource>);

struct PointLog : ExitLineSink {
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    points.push_back({static_cast<double>(photon), static_cast<double>(kind), x, y, z, static_cast<double>(colour)});
  }
  std::vector<std::array<double, 6>> points;
};

TEST(HeadlessEquivalence, LookedUpValuesGiveTheTracksOfTheWorkedOutOnes) {
  for (const char* kv : {"100", "60", "149.5"}) {
    test::Rig tabled("08:17:42"), plain("08:17:42");
    Configure(tabled, kv, "2000");
    Configure(plain, kv, "2000");
    ASSERT_TRUE(tabled.s.SetUp.ValueTables && tabled.s.SetUp.ValueTables->Fits(tabled.s.SetUp.Tables));
    PointLog tabledPoints, plainPoints;
    HeadlessTracer tabledTracer(&tabledPoints), plainTracer(&plainPoints);
    UnindexedSource source{plain.s.Generator.Rng};
    StartWith(tabled.s, [&] { test::RunBatch(tabled.s, tabled.s.Generator.Rng, tabledTracer); });
    StartWith(plain.s, [&] { test::RunBatch(plain.s, source, plainTracer); });
    ASSERT_TRUE(SpectrumValueBinsFit(tabled.s.SetUp));
    EXPECT_EQ(tabled.s.Counts.Counters.Incident, 2000);
    EXPECT_TRUE(Capture(tabled.s) == Capture(plain.s)) << kv << " kV";
    EXPECT_EQ(tabled.s.Generator.RandomDraws, plain.s.Generator.RandomDraws) << kv << " kV";
    EXPECT_TRUE(tabledPoints.points == plainPoints.points) << kv << " kV";
  }
}

// Tables that no longer fit the data (changed after Load) are not used: the
// batch works its numbers out, as a source without indices makes it.
TEST(HeadlessEquivalence, TablesThatNoLongerFitAreLeftAside) {
  test::Rig changed("08:17:42"), plain("08:17:42");
  Configure(changed, "100", "500");
  Configure(plain, "100", "500");
  for (test::Rig* r : {&changed, &plain}) r->s.SetUp.Tables.FormFactorCdf[12] *= 1.01;
  EXPECT_FALSE(changed.s.SetUp.ValueTables->Fits(changed.s.SetUp.Tables));
  HeadlessTracer a, b;
  UnindexedSource source{plain.s.Generator.Rng};
  StartWith(changed.s, [&] { test::RunBatch(changed.s, changed.s.Generator.Rng, a); });
  StartWith(plain.s, [&] { test::RunBatch(plain.s, source, b); });
  EXPECT_TRUE(Capture(changed.s) == Capture(plain.s));
}

}  // namespace
}  // namespace quentra
