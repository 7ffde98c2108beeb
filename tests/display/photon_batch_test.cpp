// Photon histories through the tracer: photon count, energy draw, entry
// point, counters, colours, call order, and where exit lines end.
#include "transport/photon_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "display/track_drawing.h"
#include "tests/support/recording_tracer.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "tests/support/sources.h"
#include "transport/headless_tracer.h"
#include "xray_source/spectrum_model.h"

namespace quentra {
namespace {

using test::PhotonRecord;
using test::Point;
using test::RecordingTracer;

// The tracer contract is checked where a batch is instantiated: a tracer
// without BatchEnd, or with the eight-number Leave of old, is refused.
template <bool kHasBatchEnd, bool kPhotonLeave>
struct SketchTracer {
  void BatchSetUp() {}
  void StartPhoton(std::int64_t) {}
  void ShowCount(Counter, std::int64_t) {}
  void Yield() {}
  void Pause() {}
  void StartTrack() {}
  void ShowIncidentEnergy(double) {}
  void HistogramBar(int) {}
  void ChartBox() {}
  void TrackStep(double, double, double, int) {}
  void ExitLine(const PhotonState&, const ScenePoint&) {}
  void Interacted(Interaction) {}
  void Imparted(double) {}
  void Leave(const PhotonState&, const ScenePoint&, double) requires kPhotonLeave {}
  void Leave(double, double, double, double, double, double, double, bool) requires(!kPhotonLeave) {}
  void BatchEnd() requires kHasBatchEnd {}
};
static_assert(Tracer<SketchTracer<true, true>>);
static_assert(!Tracer<SketchTracer<false, true>>);
static_assert(!Tracer<SketchTracer<true, false>>);
static_assert(Tracer<RecordingTracer>);

// The shipped tables and a spectrum set by hand.
struct BatchRig : test::Rig {
  BatchRig() {
    s.SetUp.Tables = test::ShippedTables();
    s.View.PacingEnabled = false;
  }
  void AllInBin(int k) {
    for (int i = 0; i <= 300; ++i) s.SetUp.SpectrumCdf[i] = i < k ? 0.0 : 1.0;
  }
  // Runs one batch on exactly these numbers: all must be used.
  RecordingTracer Run(const char* photons, std::vector<double> numbers) {
    panel.SetText(TextBox::Text6, photons);
    test::SequenceSource src(std::move(numbers));
    RecordingTracer tracer;
    test::RunBatch(s, src, tracer);
    EXPECT_EQ(src.remaining(), 0u) << "numbers left over";
    return tracer;
  }
  std::vector<std::int64_t> Counters() const {
    const Counts& c = s.Counts.Counters;
    return {c.Incident, c.Photoelectric, c.Coherent, c.Incoherent, c.Transmitted};
  }
  Coefficients Mu(double E) const { return TissueCoefficients(s.SetUp.Tables, E); }
};

// A 100 keV primary from (5, -5, 0) that never interacts.
const std::vector<double> kPassingPhoton = {0.5, 0.25, 0.75, 1e-30, 0.3};

TEST(PhotonBatch, PhotonCountFromText6) {
  struct Case {
    const char* text;
    int photons;
  };
  const Case cases[] = {{"0", 0}, {"-3", 0}, {"", 0}, {"abc", 0}, {"0.9", 0}, {"1", 1}, {"2.7", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BatchRig r;
    r.AllInBin(200);
    r.s.Counts.Counters.Incident = 5;
    r.s.Counts.Counters.Transmitted = 4;
    std::vector<double> numbers;
    for (int i = 0; i < c.photons; ++i) numbers.insert(numbers.end(), kPassingPhoton.begin(), kPassingPhoton.end());
    const RecordingTracer t = r.Run(c.text, numbers);
    EXPECT_EQ(r.s.Counts.Counters.Incident, 5 + c.photons);
    EXPECT_EQ(r.s.Counts.Counters.Transmitted, 4 + c.photons);
    EXPECT_EQ(t.Count("StartTrack"), c.photons);
    EXPECT_EQ(t.Count("BatchSetUp"), 1);
    EXPECT_EQ(t.Count("BatchEnd"), 1);
    EXPECT_EQ(t.log.back(), "BatchEnd");
  }
}

TEST(PhotonBatch, EnergyDrawRedrawsBelowFiveKeV) {
  BatchRig r;
  // Mass in bin 5 (2.5 keV), bin 10 (5.0 keV) and bin 20 (10 keV).
  for (int i = 0; i <= 300; ++i) r.s.SetUp.SpectrumCdf[i] = i < 5 ? 0.0 : i < 10 ? 0.3 : i < 20 ? 0.6 : 1.0;
  // Each photon: energy number(s), entry pair, a path absorbed at once.
  const RecordingTracer t = r.Run("3", {0.1, 0.3, 0.45, 0.25, 0.75, 0.5, 0.0,  // 2.5, 2.5 (tie), then 5.0
                                        0.6, 0.25, 0.75, 0.5, 0.0,             // tie at bin 10
                                        0.6000001, 0.25, 0.75, 0.5, 0.0});     // bin 20
  EXPECT_EQ(t.energies, (std::vector<double>{5.0, 5.0, 10.0}));
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(r.s.Counts.EnergyHistogram[k], 0) << k;
  EXPECT_EQ(r.s.Counts.EnergyHistogram[10], 2);
  EXPECT_EQ(r.s.Counts.EnergyHistogram[20], 1);
  EXPECT_EQ(t.Count("HistogramBar 10"), 2);
  EXPECT_EQ(t.Count("HistogramBar "), 3);
}

// "k = 1; while r > SpectrumCdf(k): k = k + 1", kept within the table.
int BinByTheLoop(const std::array<double, 301>& cdf, double r) {
  int k = 1;
  while (k < 300 && r > cdf[k]) k = k + 1;
  return k;
}

// Every cumulative value, one ulp either side of it, and every number the
// generator can give.
std::vector<double> NumbersToDraw(const std::array<double, 301>& cdf) {
  std::vector<double> r = {0.0};
  for (double c : cdf) {
    r.push_back(c);
    r.push_back(std::nextafter(c, 0.0));
    r.push_back(std::nextafter(c, 2.0));
  }
  for (int v = 0; v < LaggedFibonacciGenerator::kModulus; ++v) r.push_back(v / LaggedFibonacciGenerator::kScale);
  return r;
}

// The bisection that every real batch takes (a computed spectrum and its top
// bin) gives the loop's bin, ties included.
TEST(SpectrumBinFor, BisectionOverComputedSpectraGivesTheLoopsBin) {
  const TubeSettings settings[] = {{100, 0.25, 0.1, 0}, {60, 0.25, 0, 0}, {149.5, 0.25, 0.1, 0.03}, {5, 0, 0, 0}};
  for (const TubeSettings& tube : settings) {
    SCOPED_TRACE(tube.Voltage);
    SpectrumArrays spectrum;
    const int top = ComputeSpectrumArrays(test::ShippedTables(), tube, spectrum);
    ASSERT_GE(top, 10);
    for (double r : NumbersToDraw(spectrum.Cdf)) {
      if (!(r <= spectrum.Cdf[top])) continue;  // the walk's case, below
      ASSERT_EQ(SpectrumBinFor(spectrum.Cdf, r, top), BinByTheLoop(spectrum.Cdf, r)) << r;
    }
  }
}

// A tie stays in its bin, on plateaus too (bins without weight), at both
// ends, and with an older spectrum's values left above the top bin.
TEST(SpectrumBinFor, TiesPlateausAndEnds) {
  std::array<double, 301> cdf{};
  cdf.fill(0.3);  // left over above the top bin
  cdf[1] = 0;
  for (int i = 2; i <= 9; ++i) cdf[i] = 0;       // no weight below 5 keV
  for (int i = 10; i <= 40; ++i) cdf[i] = 0.25;  // weight only in bin 10
  for (int i = 41; i <= 60; ++i) cdf[i] = 0.25 + (i - 40) * 0.0375;
  const int top = 60;
  ASSERT_EQ(cdf[top], 1.0);
  const double below = std::nextafter(0.25, 0.0), above = std::nextafter(0.25, 1.0);
  const struct {
    double r;
    int bin;
  } cases[] = {{0.0, 1},
               {1e-300, 10},
               {below, 10},
               {0.25, 10},
               {above, 41},
               {cdf[50], 50},
               {std::nextafter(cdf[50], 1.0), 51},
               {std::nextafter(1.0, 0.0), 60},
               {1.0, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    EXPECT_EQ(SpectrumBinFor(cdf, c.r, top), c.bin);
    EXPECT_EQ(BinByTheLoop(cdf, c.r), c.bin);
  }
  for (double r : NumbersToDraw(cdf)) {
    if (!(r <= cdf[top])) continue;
    ASSERT_EQ(SpectrumBinFor(cdf, r, top), BinByTheLoop(cdf, r)) << r;
  }

  // Without a top bin, or with r above it, the walk: it stops at bin 300.
  std::array<double, 301> shortCdf{};
  shortCdf.fill(0.5);
  EXPECT_EQ(SpectrumBinFor(shortCdf, 0.9, 0), 300);
  EXPECT_EQ(SpectrumBinFor(shortCdf, 0.9, 200), 300);
  EXPECT_EQ(SpectrumBinFor(shortCdf, 0.5, 0), 1);
}

TEST(PhotonBatch, PrimaryThatCrossesWithoutInteracting) {
  BatchRig r;
  r.AllInBin(200);
  const RecordingTracer t = r.Run("1", kPassingPhoton);
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 0, 0, 0, 1}));
  ASSERT_EQ(t.photons.size(), 1u);
  EXPECT_TRUE(t.photons[0].steps.empty());
  EXPECT_FALSE(t.photons[0].chartBox);
  ASSERT_EQ(t.photons[0].exits.size(), 1u);
  // On the line from the focus through (5, -5, 0): at z = 30 it is 110/80 as far out.
  const Point e = t.photons[0].exits[0];
  EXPECT_NEAR(e.x, 6.875, 1e-9);
  EXPECT_NEAR(e.y, -6.875, 1e-9);
  EXPECT_NEAR(e.z, 30, 1e-9);
  EXPECT_EQ(e.colour, kPrimaryColour);
  EXPECT_TRUE(t.imparted.empty());
}

TEST(PhotonBatch, AbsorbedAtTheFirstInteraction) {
  BatchRig r;
  r.AllInBin(20);  // 10 keV
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75, 0.5, 0.0});
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 1, 0, 0, 0}));
  const std::vector<std::string> expected = {"BatchSetUp", "StartPhoton 1",   "ShowCount incident 1",
                                             "StartTrack", "Pause",           "ShowIncidentEnergy",
                                             "Yield",      "HistogramBar 20", "TrackStep 12",
                                             "Yield",      "Pause",           "ShowCount photoelectric 1",
                                             "Yield",      "ChartBox",        "BatchEnd"};
  EXPECT_EQ(t.log, expected);
  EXPECT_EQ(t.imparted, std::vector<double>{10.0});  // all of it

  // Entry (5, -5, 0) and the direction from the focus through it.
  const double s = std::log(2.0) / r.Mu(10).total;
  const double sinT = 0.088045, cosT = 0.996116, cosP = 0.707107, sinP = -0.707107;
  ASSERT_EQ(t.photons[0].steps.size(), 1u);
  const Point p = t.photons[0].steps[0];
  EXPECT_NEAR(p.x, 5 + s * sinT * cosP, 1e-6);
  EXPECT_NEAR(p.y, -5 + s * sinT * sinP, 1e-6);
  EXPECT_NEAR(p.z, s * cosT, 1e-6);
}

TEST(PhotonBatch, EntryAtTheFieldEdge) {
  BatchRig r;
  r.AllInBin(20);
  const RecordingTracer t = r.Run("1", {0.5, 0.0, 0.5, 0.5, 0.0});
  const double s = std::log(2.0) / r.Mu(10).total;
  const double d = std::sqrt(100.0 + 6400.0);
  ASSERT_EQ(t.photons[0].steps.size(), 1u);
  const Point p = t.photons[0].steps[0];
  EXPECT_NEAR(p.x, 10 + s * 10 / d, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, s * 80 / d, 1e-9);
}

TEST(PhotonBatch, ColourFollowsTheLastInteraction) {
  BatchRig r;
  r.AllInBin(200);
  ASSERT_LT(r.Mu(100).pc, 0.999999);
  const double after = 100 / (1 + (100 / 511.0) * (1 - std::cos(kPi * 0.5)));
  const Coefficients mu2 = r.Mu(after);
  const double coherentR2 = 0.5 * (mu2.pe + mu2.pc);
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75,          // 100 keV from (5, -5, 0)
                                        0.9, 0.999999,            // short flight, incoherent
                                        0.1, 0.5, 0.2, 0.0, 0.1,  // 90 degrees, S test, azimuth
                                        0.9, coherentR2,          // short flight, coherent
                                        0.0, 0.5, 0.0,            // x = 0: straight on, azimuth
                                        1e-30, 0.5});             // leaves
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 0, 1, 1, 0}));
  ASSERT_EQ(t.photons.size(), 1u);
  const PhotonRecord& ph = t.photons[0];
  ASSERT_EQ(ph.steps.size(), 2u);
  EXPECT_EQ(ph.steps[0].colour, kPrimaryColour);
  EXPECT_EQ(ph.steps[1].colour, kIncoherentColour);
  ASSERT_EQ(ph.exits.size(), 1u);
  EXPECT_EQ(ph.exits[0].colour, kCoherentColour);
  EXPECT_FALSE(ph.chartBox);
  // The incoherent scattering's loss to its electron; the coherent one
  // imparts nothing.
  ASSERT_EQ(t.imparted.size(), 1u);
  EXPECT_NEAR(t.imparted[0], 100 - after, 1e-9);
}

TEST(PhotonBatch, IncoherentScatteringBelowFiveKeVCountsAsAbsorbed) {
  BatchRig r;
  r.AllInBin(10);  // 5.0 keV: any scattering angle leaves less than 5 keV
  ASSERT_LT(r.Mu(5).pc, 0.999999);
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75, 0.5, 0.999999, 0.05, 0.5, 0.01, 0.0});
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 1, 0, 1, 0}));
  // No azimuth is drawn for a photon that is no longer followed.
  const std::vector<std::string> tail = {
      "TrackStep 12", "Yield",    "Pause",   "ShowCount incoherent 1", "Yield", "ShowCount photoelectric 1",
      "Yield",        "ChartBox", "BatchEnd"};
  ASSERT_GE(t.log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(t.log.end() - tail.size(), t.log.end()), tail);
  // The electron's share, then what the photon had left: all 5 keV.
  ASSERT_EQ(t.imparted.size(), 2u);
  EXPECT_GT(t.imparted[0], 0);
  EXPECT_GT(t.imparted[1], 4.9);
  EXPECT_DOUBLE_EQ(t.imparted[0] + t.imparted[1], 5.0);
}

TEST(PhotonBatch, BackscatterOutOfTheEntranceFaceIsNotTransmitted) {
  BatchRig r;
  r.AllInBin(200);
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75, 0.9, 0.999999, 0.5, 0.999, 0.1, 0.0, 0.0,  // about 175 degrees
                                        1e-30, 0.5});
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 0, 0, 1, 0}));
  ASSERT_EQ(t.photons[0].exits.size(), 1u);
  EXPECT_EQ(t.photons[0].exits[0].colour, kIncoherentColour);
  EXPECT_NEAR(t.photons[0].exits[0].z, -20, 1e-9);
  EXPECT_EQ(t.Count("ShowCount transmitted"), 0);
}

// ExitLineEnd

struct ExitCase {
  const char* what;
  ScenePoint from;
  Direction d;
  ScenePoint end;
};

TEST(ExitLineEnd, FourQuadrantsOnPlaneAndSide) {
  // sinTheta 0.6 with |cosPhi| 0.8 gives x-z slopes of +-1.667.
  const ExitCase cases[] = {
      {"up, +x: top plane", {0, 0, 10}, {0.6, -0.8, 0.6, 0.8}, {18, 13.5, -20}},
      {"up, +x: right side", {10, 0, 10}, {0.6, -0.8, 0.6, 0.8}, {25, 11.25, -15}},
      {"up, -x: top plane", {0, 0, 10}, {0.6, -0.8, 0.6, -0.8}, {-18, 13.5, -20}},
      {"up, -x: left side", {-10, 0, 10}, {0.6, -0.8, 0.6, -0.8}, {-25, 11.25, -15}},
      {"down, -x: bottom plane", {0, 0, 10}, {0.6, 0.8, 0.6, -0.8}, {-12, 9, 30}},
      {"down, -x: left side", {-15, 0, 10}, {0.6, 0.8, 0.6, -0.8}, {-25, 7.5, 26.0 + 2.0 / 3}},
      {"down, +x: bottom plane", {0, 0, 10}, {0.6, 0.8, 0.6, 0.8}, {12, 9, 30}},
      {"down, +x: right side", {15, 0, 10}, {0.6, 0.8, 0.6, 0.8}, {25, 7.5, 26.0 + 2.0 / 3}},
      {"away from the viewer", {0, 0, 10}, {0.6, 0.8, -0.6, 0.8}, {12, -9, 30}},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The second point: 1 cm on along the flight.
    const ScenePoint& a = c.from;
    const double s = 1;
    const auto end = ExitLineEnd(a.x, a.y, a.z, a.x + s * c.d.sinTheta * c.d.cosPhi,
                                 a.y + s * c.d.sinTheta * c.d.sinPhi, a.z + s * c.d.cosTheta, c.d);
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(end->x, c.end.x, 1e-9);
    EXPECT_NEAR(end->y, c.end.y, 1e-9);
    EXPECT_NEAR(end->z, c.end.z, 1e-9);
  }
}

TEST(ExitLineEnd, NothingWithoutFourNonzeroComponents) {
  const Direction flat[] = {
      {0.6, 0.8, 1, 0},  // cosPhi 0
      {1, 0, 0.6, 0.8},  // cosTheta 0
      {0.6, 0.8, 0, 1},  // sinPhi 0
      {0, 1, 0, 1},      // along the beam
  };
  for (const Direction& d : flat) {
    const auto end = ExitLineEnd(1, 2, 3, 1 + d.sinTheta * d.cosPhi, 2 + d.sinTheta * d.sinPhi, 3 + d.cosTheta, d);
    EXPECT_FALSE(end.has_value()) << d.sinTheta << " " << d.cosTheta << " " << d.sinPhi << " " << d.cosPhi;
  }
}

TEST(ExitLineEnd, FlightTowardsTheViewerIsHeldAtTwentyFiveCm) {
  // Nearly level and nearly along +y: unheld, y would reach about 212 cm,
  // behind the eye points at y = 100.
  const double cosT = 0.1, sinT = std::sqrt(1 - cosT * cosT);
  const double cosP = 0.1, sinP = std::sqrt(1 - cosP * cosP);
  const Direction d{sinT, cosT, sinP, cosP};
  const auto end = ExitLineEnd(0, 14, 10, sinT * cosP, 14 + sinT * sinP, 10 + cosT, d);
  ASSERT_TRUE(end.has_value());
  EXPECT_NEAR(end->z, 30, 1e-9);
  EXPECT_NEAR(end->x, 200 * sinT * cosP, 1e-9);
  EXPECT_EQ(end->y, 25);

  RunState s;
  s.View.EyeOffset = 5;
  s.View.ViewDistance = 100;
  s.View.ViewScaleLeft = s.View.ViewScaleRight = std::sqrt(15.0 * 15 + 100 * 100);
  for (Picture pic : {Picture::Left, Picture::Right}) {
    const PicturePoint p = ProjectPoint(s.View, end->x, end->y, end->z, pic);
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
  }

  // The same away from the viewer is held at -25.
  const Direction away{sinT, cosT, -sinP, cosP};
  const auto back = ExitLineEnd(0, -14, 10, sinT * cosP, -14 - sinT * sinP, 10 + cosT, away);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->y, -25);
}

#ifndef NDEBUG
// Debug builds check at every flight that the photon is still followed.
TEST(PhotonBatchDeathTest, FlightBelowTheCutOffStops) {
  BatchRig r;
  PhotonState p{};
  p.E = p.muEnergy = 4.9;
  p.mu = r.Mu(5);
  p.dir = {0, 1, 0, 1};
  test::SequenceSource src{0.5, 0.5};
  DrawSlots<test::SequenceSource> draw(src, r.s.Generator.RandomDraws);
  RecordingTracer t;
  EXPECT_DEATH(Fly(RegisteredMaterials(r.s.SetUp), r.s.Counts, p, draw, t), "p.E >= kEnergyCutoff");
}
#endif

}  // namespace
}  // namespace quentra
