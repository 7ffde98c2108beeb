// Photon batches of real runs, set up through the main window's entries:
// every history ends once, tables without angles end the batch, the same
// clock gives the same tracks.
#include "transport/photon_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "run_control/run_control.h"
#include "tests/support/recording_tracer.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "transport/headless_tracer.h"

namespace quentra {
namespace {

using test::PhotonRecord;
using test::Point;
using test::RecordingTracer;

// Leaving photons and histories, counted from the tracer's side.
struct Tally {
  std::int64_t absorbed = 0, transmitted = 0, scatteredOut = 0;
};

Tally TallyOf(const RecordingTracer& t) {
  Tally tally;
  for (const PhotonRecord& p : t.photons) {
    if (p.chartBox) ++tally.absorbed;
    else if (p.steps.empty()) ++tally.transmitted;
    else ++tally.scatteredOut;
  }
  return tally;
}

void PrepareRealRun(test::Rig& r, const char* kv, const char* photons) {
  InitSimulation(r.s);
  r.s.View.PacingEnabled = false;
  r.panel.SetText(TextBox::Text1, kv);
  r.panel.SetText(TextBox::Text2, "2.5");
  r.panel.SetText(TextBox::Text3, "1");
  r.panel.SetText(TextBox::Text4, "0");
  r.panel.SetText(TextBox::Text6, photons);
  ASSERT_TRUE(PrepareSpectrum(r.s));
}

TEST(PhotonBatch, EveryHistoryEndsOnceWithTheRealGenerator) {
  for (const char* kv : {"100", "40", "149.5"}) {
    SCOPED_TRACE(kv);
    test::Rig r;
    PrepareRealRun(r, kv, "2000");
    RecordingTracer t;
    test::RunBatch(r.s, r.s.Generator.Rng, t);
    const Tally tally = TallyOf(t);
    EXPECT_EQ(r.s.Counts.Counters.Incident, 2000);
    const Counts& c = r.s.Counts.Counters;
    EXPECT_EQ(c.Incident, c.Photoelectric + c.Transmitted + tally.scatteredOut);
    EXPECT_EQ(tally.absorbed, r.s.Counts.Counters.Photoelectric);
    EXPECT_EQ(tally.transmitted, r.s.Counts.Counters.Transmitted);
    // Every interaction point is drawn once; the photoelectric counter also
    // holds scatterings that left less than 5 keV, which draw no extra step.
    const std::int64_t scatterings = r.s.Counts.Counters.Coherent + r.s.Counts.Counters.Incoherent;
    EXPECT_GE(t.Count("TrackStep"), scatterings);
    EXPECT_LE(t.Count("TrackStep"), scatterings + r.s.Counts.Counters.Photoelectric);
    for (std::size_t i = 0; i < t.photons.size(); ++i) {
      const PhotonRecord& p = t.photons[i];
      for (const Point& q : p.steps) {
        // Interactions happen inside the 30 x 30 x 20 cm block only.
        EXPECT_LE(std::fabs(q.x), 15) << i;
        EXPECT_LE(std::fabs(q.y), 15) << i;
        EXPECT_GE(q.z, 0) << i;
        EXPECT_LE(q.z, 20) << i;
      }
      for (const Point& e : p.exits) {
        // Every exit line ends on the drawing box.
        EXPECT_LE(std::fabs(e.x), 25 + 1e-9) << i;
        EXPECT_LE(std::fabs(e.y), 25) << i;
        EXPECT_GE(e.z, -20 - 1e-9) << i;
        EXPECT_LE(e.z, 30 + 1e-9) << i;
        EXPECT_TRUE(std::fabs(std::fabs(e.x) - 25) < 1e-9 || std::fabs(e.z + 20) < 1e-9 || std::fabs(e.z - 30) < 1e-9)
            << i;
      }
      if (!p.chartBox && p.steps.empty()) {
        // Primaries that cross stay in the beam's cone: 10 cm * 110 / 80.
        ASSERT_EQ(p.exits.size(), 1u) << i;
        EXPECT_NEAR(p.exits[0].z, 30, 1e-9) << i;
        EXPECT_LE(std::fabs(p.exits[0].x), 13.75 + 1e-9) << i;
        EXPECT_LE(std::fabs(p.exits[0].y), 13.75 + 1e-9) << i;
      }
    }
  }
}

// A batch on tables that give no scattering angle (every x 13 higher, out
// of reach of coherent scattering, S below 0 under x = 10) ends with the
// sampler's error, in one stream and in several threads.
TEST(PhotonBatch, TablesWithoutAnglesEndTheBatchWithTheSamplingError) {
  test::Rig r;
  PrepareRealRun(r, "100", "50");
  for (int i = 1; i <= 45; ++i) r.s.SetUp.Tables.MomentumGrid[i] += 13;
  RecordingTracer t;
  EXPECT_THROW(test::RunBatch(r.s, r.s.Generator.Rng, t), SamplingError);
}

class RecordingSink : public ExitLineSink {
 public:
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    points.emplace_back(photon, kind, x, y, z, colour);
  }
  std::vector<std::tuple<std::int64_t, TrackPointKind, double, double, double, int>> points;
};

TEST(PhotonBatch, SameClockGivesTheSameTracks) {
  std::vector<std::int64_t> counters[2];
  RecordingSink sinks[2];
  for (int run = 0; run < 2; ++run) {
    test::Rig r("09:41:07");
    PrepareRealRun(r, "100", "2000");
    HeadlessTracer tracer(&sinks[run]);
    test::RunBatch(r.s, r.s.Generator.Rng, tracer);
    const Counts& c = r.s.Counts.Counters;
    counters[run] = {c.Incident, c.Photoelectric, c.Coherent, c.Incoherent, c.Transmitted};
  }
  EXPECT_EQ(counters[0], counters[1]);
  EXPECT_GT(sinks[0].points.size(), 4000u);
  EXPECT_TRUE(sinks[0].points == sinks[1].points);
}

}  // namespace
}  // namespace quentra
