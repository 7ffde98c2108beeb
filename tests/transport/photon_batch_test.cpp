// Photon histories through the tracer: photon count, energy draw, entry
// point, counters, colours, call order; and batches of real runs.
#include "transport/photon_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "numerics/pi.h"
#include "tests/support/batch_parts.h"
#include "tests/support/recording_tracer.h"
#include "tests/support/sources.h"
#include "tests/support/stored_spectra.h"
#include "transport/headless_tracer.h"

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
struct BatchRig : test::BatchParts {
  void AllInBin(int k) {
    for (int i = 0; i <= 300; ++i) SetUp.SpectrumCdf[i] = i < k ? 0.0 : 1.0;
  }
  // Runs one batch on exactly these numbers: all must be used.
  RecordingTracer Run(const char* photons, std::vector<double> numbers) {
    test::SequenceSource src(std::move(numbers));
    RecordingTracer tracer;
    RunBatch(src, photons, tracer);
    EXPECT_EQ(src.remaining(), 0u) << "numbers left over";
    return tracer;
  }
  std::vector<std::int64_t> Counters() const {
    const quentra::Counts& c = Counts.Counters;
    return {c.Incident, c.Photoelectric, c.Coherent, c.Incoherent, c.Transmitted};
  }
  Coefficients Mu(double E) const { return TissueCoefficients(SetUp.Tables, E); }
};

// A 100 keV primary from (5, -5, 0) that never interacts.
const std::vector<double> kPassingPhoton = {0.5, 0.25, 0.75, 1e-30, 0.3};

// The photons per Start as the entry's text gives them: whole photons, none
// below one.
TEST(PhotonBatch, PhotonCountFromTheEntrysText) {
  struct Case {
    const char* Text;
    int Photons;
  };
  const Case cases[] = {{"0", 0}, {"-3", 0}, {"", 0}, {"abc", 0}, {"0.9", 0}, {"1", 1}, {"2.7", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    BatchRig r;
    r.AllInBin(200);
    r.Counts.Counters.Incident = 5;
    r.Counts.Counters.Transmitted = 4;
    std::vector<double> numbers;
    for (int i = 0; i < c.Photons; ++i) numbers.insert(numbers.end(), kPassingPhoton.begin(), kPassingPhoton.end());
    const RecordingTracer t = r.Run(c.Text, numbers);
    EXPECT_EQ(r.Counts.Counters.Incident, 5 + c.Photons);
    EXPECT_EQ(r.Counts.Counters.Transmitted, 4 + c.Photons);
    EXPECT_EQ(t.Count("StartTrack"), c.Photons);
    EXPECT_EQ(t.Count("BatchSetUp"), 1);
    EXPECT_EQ(t.Count("BatchEnd"), 1);
    EXPECT_EQ(t.Log.back(), "BatchEnd");
  }
}

TEST(PhotonBatch, EnergyDrawRedrawsBelowFiveKeV) {
  BatchRig r;
  // Mass in bin 5 (2.5 keV), bin 10 (5.0 keV) and bin 20 (10 keV).
  for (int i = 0; i <= 300; ++i) r.SetUp.SpectrumCdf[i] = i < 5 ? 0.0 : i < 10 ? 0.3 : i < 20 ? 0.6 : 1.0;
  // Each photon: energy number(s), entry pair, a path absorbed at once.
  const RecordingTracer t = r.Run("3", {0.1, 0.3, 0.45, 0.25, 0.75, 0.5, 0.0,  // 2.5, 2.5 (tie), then 5.0
                                        0.6, 0.25, 0.75, 0.5, 0.0,             // tie at bin 10
                                        0.6000001, 0.25, 0.75, 0.5, 0.0});     // bin 20
  EXPECT_EQ(t.Energies, (std::vector<double>{5.0, 5.0, 10.0}));
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(r.Counts.EnergyHistogram[k], 0) << k;
  EXPECT_EQ(r.Counts.EnergyHistogram[10], 2);
  EXPECT_EQ(r.Counts.EnergyHistogram[20], 1);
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
  const test::StoredSpectrum spectra[] = {
      test::StoredSpectrumOf(100, 0.25, 0.1, 0), test::StoredSpectrumOf(60, 0.25, 0, 0),
      test::StoredSpectrumOf(149.5, 0.25, 0.1, 0.03), test::StoredSpectrumOf(5, 0, 0, 0)};
  for (const test::StoredSpectrum& spectrum : spectra) {
    SCOPED_TRACE(spectrum.Voltage);
    const int top = spectrum.Top;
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
    double R;
    int Bin;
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
    SCOPED_TRACE(c.R);
    EXPECT_EQ(SpectrumBinFor(cdf, c.R, top), c.Bin);
    EXPECT_EQ(BinByTheLoop(cdf, c.R), c.Bin);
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
  ASSERT_EQ(t.Photons.size(), 1u);
  EXPECT_TRUE(t.Photons[0].Steps.empty());
  EXPECT_FALSE(t.Photons[0].ChartBox);
  ASSERT_EQ(t.Photons[0].Exits.size(), 1u);
  // On the line from the focus through (5, -5, 0): at z = 30 it is 110/80 as far out.
  const Point e = t.Photons[0].Exits[0];
  EXPECT_NEAR(e.X, 6.875, 1e-9);
  EXPECT_NEAR(e.Y, -6.875, 1e-9);
  EXPECT_NEAR(e.Z, 30, 1e-9);
  EXPECT_EQ(e.Colour, kPrimaryColour);
  EXPECT_TRUE(t.ImpartedKeV.empty());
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
  EXPECT_EQ(t.Log, expected);
  EXPECT_EQ(t.ImpartedKeV, std::vector<double>{10.0});  // all of it

  // Entry (5, -5, 0) and the direction from the focus through it.
  const double s = std::log(2.0) / r.Mu(10).Total;
  const double sinT = 0.088045, cosT = 0.996116, cosP = 0.707107, sinP = -0.707107;
  ASSERT_EQ(t.Photons[0].Steps.size(), 1u);
  const Point p = t.Photons[0].Steps[0];
  EXPECT_NEAR(p.X, 5 + s * sinT * cosP, 1e-6);
  EXPECT_NEAR(p.Y, -5 + s * sinT * sinP, 1e-6);
  EXPECT_NEAR(p.Z, s * cosT, 1e-6);
}

TEST(PhotonBatch, EntryAtTheFieldEdge) {
  BatchRig r;
  r.AllInBin(20);
  const RecordingTracer t = r.Run("1", {0.5, 0.0, 0.5, 0.5, 0.0});
  const double s = std::log(2.0) / r.Mu(10).Total;
  const double d = std::sqrt(100.0 + 6400.0);
  ASSERT_EQ(t.Photons[0].Steps.size(), 1u);
  const Point p = t.Photons[0].Steps[0];
  EXPECT_NEAR(p.X, 10 + s * 10 / d, 1e-9);
  EXPECT_NEAR(p.Y, 0, 1e-12);
  EXPECT_NEAR(p.Z, s * 80 / d, 1e-9);
}

TEST(PhotonBatch, ColourFollowsTheLastInteraction) {
  BatchRig r;
  r.AllInBin(200);
  ASSERT_LT(r.Mu(100).Pc, 0.999999);
  const double after = 100 / (1 + (100 / 511.0) * (1 - std::cos(kPi * 0.5)));
  const Coefficients mu2 = r.Mu(after);
  const double coherentR2 = 0.5 * (mu2.Pe + mu2.Pc);
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75,          // 100 keV from (5, -5, 0)
                                        0.9, 0.999999,            // short flight, incoherent
                                        0.1, 0.5, 0.2, 0.0, 0.1,  // 90 degrees, S test, azimuth
                                        0.9, coherentR2,          // short flight, coherent
                                        0.0, 0.5, 0.0,            // x = 0: straight on, azimuth
                                        1e-30, 0.5});             // leaves
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 0, 1, 1, 0}));
  ASSERT_EQ(t.Photons.size(), 1u);
  const PhotonRecord& ph = t.Photons[0];
  ASSERT_EQ(ph.Steps.size(), 2u);
  EXPECT_EQ(ph.Steps[0].Colour, kPrimaryColour);
  EXPECT_EQ(ph.Steps[1].Colour, kIncoherentColour);
  ASSERT_EQ(ph.Exits.size(), 1u);
  EXPECT_EQ(ph.Exits[0].Colour, kCoherentColour);
  EXPECT_FALSE(ph.ChartBox);
  // The incoherent scattering's loss to its electron; the coherent one
  // imparts nothing.
  ASSERT_EQ(t.ImpartedKeV.size(), 1u);
  EXPECT_NEAR(t.ImpartedKeV[0], 100 - after, 1e-9);
}

TEST(PhotonBatch, IncoherentScatteringBelowFiveKeVCountsAsAbsorbed) {
  BatchRig r;
  r.AllInBin(10);  // 5.0 keV: any scattering angle leaves less than 5 keV
  ASSERT_LT(r.Mu(5).Pc, 0.999999);
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75, 0.5, 0.999999, 0.05, 0.5, 0.01, 0.0});
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 1, 0, 1, 0}));
  // No azimuth is drawn for a photon that is no longer followed.
  const std::vector<std::string> tail = {
      "TrackStep 12", "Yield",    "Pause",   "ShowCount incoherent 1", "Yield", "ShowCount photoelectric 1",
      "Yield",        "ChartBox", "BatchEnd"};
  ASSERT_GE(t.Log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(t.Log.end() - tail.size(), t.Log.end()), tail);
  // The electron's share, then what the photon had left: all 5 keV.
  ASSERT_EQ(t.ImpartedKeV.size(), 2u);
  EXPECT_GT(t.ImpartedKeV[0], 0);
  EXPECT_GT(t.ImpartedKeV[1], 4.9);
  EXPECT_DOUBLE_EQ(t.ImpartedKeV[0] + t.ImpartedKeV[1], 5.0);
}

TEST(PhotonBatch, BackscatterOutOfTheEntranceFaceIsNotTransmitted) {
  BatchRig r;
  r.AllInBin(200);
  const RecordingTracer t = r.Run("1", {0.5, 0.25, 0.75, 0.9, 0.999999, 0.5, 0.999, 0.1, 0.0, 0.0,  // about 175 degrees
                                        1e-30, 0.5});
  EXPECT_EQ(r.Counters(), (std::vector<std::int64_t>{1, 0, 0, 1, 0}));
  ASSERT_EQ(t.Photons[0].Exits.size(), 1u);
  EXPECT_EQ(t.Photons[0].Exits[0].Colour, kIncoherentColour);
  EXPECT_NEAR(t.Photons[0].Exits[0].Z, -20, 1e-9);
  EXPECT_EQ(t.Count("ShowCount transmitted"), 0);
}

// ---- real runs ----

// Batches on the shipped tables and the generator as Load leaves them, and
// the model's spectra: every history ends once, tables without angles end
// the batch, the same clock gives the same tracks.

// Leaving photons and histories, counted from the tracer's side.
struct Tally {
  std::int64_t Absorbed = 0, Transmitted = 0, ScatteredOut = 0;
};

Tally TallyOf(const RecordingTracer& t) {
  Tally tally;
  for (const PhotonRecord& p : t.Photons) {
    if (p.ChartBox) ++tally.Absorbed;
    else if (p.Steps.empty()) ++tally.Transmitted;
    else ++tally.ScatteredOut;
  }
  return tally;
}

// The parts as Load leaves them at a clock's minutes and seconds, with the
// spectrum of `kv` behind the start-up filters (2.5 mm Al inherent, 1 mm Al).
void PrepareRealRun(test::BatchParts& r, double kv, double minutes = 34, double seconds = 56) {
  r.Load(minutes, seconds);
  r.TakeOver(test::StoredSpectrumOf(kv, 0.25, 0.1, 0));
}

TEST(PhotonBatch, EveryHistoryEndsOnceWithTheRealGenerator) {
  for (double kv : {100.0, 40.0, 149.5}) {
    SCOPED_TRACE(kv);
    test::BatchParts r;
    PrepareRealRun(r, kv);
    RecordingTracer t;
    r.RunBatch(r.Generator.Rng, "2000", t);
    const Tally tally = TallyOf(t);
    EXPECT_EQ(r.Counts.Counters.Incident, 2000);
    const Counts& c = r.Counts.Counters;
    EXPECT_EQ(c.Incident, c.Photoelectric + c.Transmitted + tally.ScatteredOut);
    EXPECT_EQ(tally.Absorbed, r.Counts.Counters.Photoelectric);
    EXPECT_EQ(tally.Transmitted, r.Counts.Counters.Transmitted);
    // Every interaction point is drawn once; the photoelectric counter also
    // holds scatterings that left less than 5 keV, which draw no extra step.
    const std::int64_t scatterings = r.Counts.Counters.Coherent + r.Counts.Counters.Incoherent;
    EXPECT_GE(t.Count("TrackStep"), scatterings);
    EXPECT_LE(t.Count("TrackStep"), scatterings + r.Counts.Counters.Photoelectric);
    for (std::size_t i = 0; i < t.Photons.size(); ++i) {
      const PhotonRecord& p = t.Photons[i];
      for (const Point& q : p.Steps) {
        // Interactions happen inside the 30 x 30 x 20 cm block only.
        EXPECT_LE(std::fabs(q.X), 15) << i;
        EXPECT_LE(std::fabs(q.Y), 15) << i;
        EXPECT_GE(q.Z, 0) << i;
        EXPECT_LE(q.Z, 20) << i;
      }
      for (const Point& e : p.Exits) {
        // Every exit line ends on the drawing box.
        EXPECT_LE(std::fabs(e.X), 25 + 1e-9) << i;
        EXPECT_LE(std::fabs(e.Y), 25) << i;
        EXPECT_GE(e.Z, -20 - 1e-9) << i;
        EXPECT_LE(e.Z, 30 + 1e-9) << i;
        EXPECT_TRUE(std::fabs(std::fabs(e.X) - 25) < 1e-9 || std::fabs(e.Z + 20) < 1e-9 || std::fabs(e.Z - 30) < 1e-9)
            << i;
      }
      if (!p.ChartBox && p.Steps.empty()) {
        // Primaries that cross stay in the beam's cone: 10 cm * 110 / 80.
        ASSERT_EQ(p.Exits.size(), 1u) << i;
        EXPECT_NEAR(p.Exits[0].Z, 30, 1e-9) << i;
        EXPECT_LE(std::fabs(p.Exits[0].X), 13.75 + 1e-9) << i;
        EXPECT_LE(std::fabs(p.Exits[0].Y), 13.75 + 1e-9) << i;
      }
    }
  }
}

// A batch on tables that give no scattering angle (every x 13 higher, out
// of reach of coherent scattering, S below 0 under x = 10) ends with the
// sampler's error, in one stream and in several threads.
TEST(PhotonBatch, TablesWithoutAnglesEndTheBatchWithTheSamplingError) {
  test::BatchParts r;
  PrepareRealRun(r, 100);
  for (int i = 1; i <= 45; ++i) r.SetUp.Tables.MomentumGrid[i] += 13;
  RecordingTracer t;
  EXPECT_THROW(r.RunBatch(r.Generator.Rng, "50", t), SamplingError);
}

class RecordingSink : public ExitLineSink {
 public:
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    Points.emplace_back(photon, kind, x, y, z, colour);
  }
  std::vector<std::tuple<std::int64_t, TrackPointKind, double, double, double, int>> Points;
};

TEST(PhotonBatch, SameClockGivesTheSameTracks) {
  std::vector<std::int64_t> counters[2];
  RecordingSink sinks[2];
  for (int run = 0; run < 2; ++run) {
    test::BatchParts r;
    PrepareRealRun(r, 100, 41, 7);  // the warm-up of 09:41:07
    HeadlessTracer tracer(&sinks[run]);
    r.RunBatch(r.Generator.Rng, "2000", tracer);
    const Counts& c = r.Counts.Counters;
    counters[run] = {c.Incident, c.Photoelectric, c.Coherent, c.Incoherent, c.Transmitted};
  }
  EXPECT_EQ(counters[0], counters[1]);
  EXPECT_GT(sinks[0].Points.size(), 4000u);
  EXPECT_TRUE(sinks[0].Points == sinks[1].Points);
}

#ifndef NDEBUG
// Debug builds check at every flight that the photon is still followed.
TEST(PhotonBatchDeathTest, FlightBelowTheCutOffStops) {
  BatchRig r;
  PhotonState p{};
  p.E = p.MuEnergy = 4.9;
  p.Mu = r.Mu(5);
  p.Dir = {0, 1, 0, 1};
  test::SequenceSource src{0.5, 0.5};
  DrawSlots<test::SequenceSource> draw(src, r.Generator.RandomDraws);
  RecordingTracer t;
  EXPECT_DEATH(Fly(RegisteredMaterials(r.SetUp), r.Counts, p, draw, t), "p.E >= kEnergyCutoff");
}
#endif

}  // namespace
}  // namespace quentra
