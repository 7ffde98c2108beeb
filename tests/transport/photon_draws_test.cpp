// The batch on the fine generator: each photon's draws depend on the seed and
// its index alone, in the program's order of draws, with an uncapped free path.
#include "transport/photon_draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "numerics/portable_math.h"
#include "tests/support/shipped_data.h"
#include "transport/headless_tracer.h"

namespace quentra {
namespace {

// Every point of every photon's track, in order, by the photon number the
// tracer is told.
struct TrackLog : TrackSink {
  using Entry = std::tuple<int, double, double, double, int>;
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    if (kind == TrackPointKind::Focus) Order.push_back(photon);
    Tracks[photon].emplace_back(static_cast<int>(kind), x, y, z, colour);
  }
  void Exit(std::int64_t photon, const PhotonState& p, const ScenePoint& out) override {
    Tracks[photon].emplace_back(static_cast<int>(TrackPointKind::Exit), p.X, p.Y, p.Z, p.Colour);
    Tracks[photon].emplace_back(-1, out.X, out.Y, out.Z, p.Colour);
  }
  // The tracks in the order the photons started.
  std::vector<std::vector<Entry>> InOrder() const {
    std::vector<std::vector<Entry>> all;
    for (const std::int64_t photon : Order) all.push_back(Tracks.at(photon));
    return all;
  }
  std::vector<std::int64_t> Order;
  std::map<std::int64_t, std::vector<Entry>> Tracks;
};

// The shipped tables with a flat spectrum from 5 to 100 keV.
const PhysicsSetUp& FlatSetUp() {
  static const PhysicsSetUp setup = [] {
    PhysicsSetUp s;
    s.Tables = test::ShippedTables();
    s.SpectrumTopBin = 200;
    for (int k = 10; k <= 300; ++k) s.SpectrumCdf[k] = k >= 200 ? 1.0 : (k - 9) / 191.0;
    return s;
  }();
  return setup;
}

// The tracks of photons first .. first + photons - 1, run as batches of the
// given sizes into one set of counts.
std::vector<std::vector<TrackLog::Entry>> Tracks(std::uint64_t seed, std::uint64_t first,
                                                 const std::vector<std::uint64_t>& batches,
                                                 RunCounts* countsOut = nullptr) {
  TrackLog log;
  HeadlessTracer tracer(&log);
  RunCounts counts;
  for (const std::uint64_t n : batches) {
    RunFinePhotonBatch(FlatSetUp(), counts, seed, first, n, tracer);
    first += n;
  }
  if (countsOut) *countsOut = counts;
  return log.InOrder();
}

// Photon i's track is the same alone, after other photons, in a batch that
// starts at another index, and in a run split anywhere.
TEST(FinePhotonBatch, EachPhotonsTrackDependsOnItsIndexOnly) {
  constexpr std::uint64_t seed = 20240611;
  RunCounts whole;
  const auto all = Tracks(seed, 100, {40}, &whole);
  ASSERT_EQ(all.size(), 40u);
  for (const std::uint64_t i : {0, 7, 39}) EXPECT_EQ(Tracks(seed, 100 + i, {1}).at(0), all[i]) << "photon " << i;
  const auto tail = Tracks(seed, 125, {15});
  EXPECT_EQ(tail, std::vector(all.begin() + 25, all.end()));
  for (const std::vector<std::uint64_t>& split : {std::vector<std::uint64_t>{1, 39}, {13, 0, 27}, {20, 20}, {39, 1}}) {
    RunCounts counts;
    EXPECT_EQ(Tracks(seed, 100, split, &counts), all) << "split at " << split[0];
    EXPECT_EQ(counts.Counters.Incident, whole.Counters.Incident);
    EXPECT_EQ(counts.Counters.Transmitted, whole.Counters.Transmitted);
    EXPECT_EQ(counts.Counters.Photoelectric, whole.Counters.Photoelectric);
    EXPECT_EQ(counts.Counters.Incoherent, whole.Counters.Incoherent);
    EXPECT_EQ(counts.Counters.Coherent, whole.Counters.Coherent);
    EXPECT_EQ(counts.EnergyHistogram, whole.EnergyHistogram);
  }
  // Another seed: other tracks, photon by photon.
  const auto other = Tracks(seed + 1, 100, {40});
  ASSERT_EQ(other.size(), 40u);
  int same = 0;
  for (std::size_t i = 0; i < all.size(); ++i) same += other[i] == all[i];
  EXPECT_EQ(same, 0);
}

// The tracks and counts of photons 0 .. photons - 1, drawn with or without
// lookups.
std::pair<std::vector<std::vector<TrackLog::Entry>>, RunCounts> History(const PhysicsSetUp& setup,
                                                                        const FineLookups* lookups, int photons) {
  TrackLog log;
  HeadlessTracer tracer(&log);
  RunCounts counts;
  PhotonDraws draw(5, 0, lookups);
  const MaterialRegistry materials = RegisteredMaterials(setup);
  for (int i = 0; i < photons; ++i) RunPhotonHistory(setup, materials, counts, draw, tracer);
  return {log.InOrder(), counts};
}

// The photons reach their coefficients and scattering tables through the id
// of the material that fills their region: the block filled with another
// registered material follows the very tracks of a set-up whose own tables
// are that material's, and the tissue's those of the set-up's own registry.
TEST(FinePhotonBatch, BlockMaterialIsLookedUpByItsId) {
  constexpr int kPhotons = 300;
  const PhysicsSetUp& setup = FlatSetUp();
  PhysicsSetUp denser = setup;  // every coefficient doubled
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= denser.Tables.TissueRows; ++i) denser.Tables.TissueTable[j][i] *= 2;
  denser.Tables.ComputeLogTable();
  PrepareBinCoefficients(denser.Tables);
  PhysicsSetUp thinned = setup;  // the same coefficients, S(x) accepted half as often
  thinned.Tables.IncoherentFunctionMax *= 2;
  MaterialRegistry materials;
  materials.Register(kSoftTissue, {"tissue", 1.00, &setup.Tables});
  materials.Register(MaterialId{1}, {"denser", 2.00, &denser.Tables});
  materials.Register(MaterialId{2}, {"thinned incoherent", 1.00, &thinned.Tables});
  const auto run = [&](MaterialId block) {
    TrackLog log;
    HeadlessTracer tracer(&log);
    RunCounts counts;
    PhotonDraws draw(5, 0);
    RunGeometry g(Geometry{});
    g.BlockMaterial = block;
    for (int i = 0; i < kPhotons; ++i) RunPhotonHistory(setup, materials, counts, draw, tracer, g);
    return std::pair(log.InOrder(), counts);
  };
  const auto today = History(setup, nullptr, kPhotons);
  EXPECT_EQ(run(kSoftTissue).first, today.first);
  const auto dense = run(MaterialId{1});
  EXPECT_EQ(dense.first, History(denser, nullptr, kPhotons).first);
  EXPECT_LT(dense.second.Counters.Transmitted, today.second.Counters.Transmitted * 3 / 4);
  const auto thin = run(MaterialId{2});
  EXPECT_EQ(thin.first, History(thinned, nullptr, kPhotons).first);
  EXPECT_NE(thin.first, today.first);
}

// The lookups find what the searches find: no track moves. A spectrum or a
// form-factor table that falls where the bisection and the walk part gets no
// guide; tables with value tables that fit lend theirs.
TEST(FinePhotonBatch, LookupsChangeNoTrack) {
  PhysicsSetUp withValues = FlatSetUp();
  withValues.ValueTables = std::make_shared<const GeneratorValueTables>(withValues.Tables);
  PhysicsSetUp falling = FlatSetUp();
  falling.SpectrumCdf[50] = 0.9;  // r in (0.21, 0.9]: bin 50 by the walk, not by the bisection
  PhysicsSetUp fallingFormFactor = FlatSetUp();
  // Row 20 above rows 21..: its interval by the walk, a later one by the bisection.
  auto& F = fallingFormFactor.Tables.FormFactorCdf;
  F[20] = F[30];
  const struct {
    const char* Name;
    const PhysicsSetUp& Setup;
    bool SpectrumGuided, FormFactorGuided;
  } cases[] = {{"flat", FlatSetUp(), true, true},
               {"flat with value tables", withValues, true, true},
               {"falling spectrum", falling, false, true},
               {"falling form factor", fallingFormFactor, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FineLookups lookups(c.Setup);
    EXPECT_EQ(lookups.Spectrum() != nullptr, c.SpectrumGuided);
    EXPECT_EQ(lookups.FormFactor() != nullptr, c.FormFactorGuided);
    ASSERT_NE(lookups.Incoherent(), nullptr);
    if (c.Setup.ValueTables) {
      EXPECT_EQ(lookups.Incoherent(), &c.Setup.ValueTables->Incoherent);
    }
    const auto [tracks, counts] = History(c.Setup, &lookups, 3000);
    const auto [plainTracks, plainCounts] = History(c.Setup, nullptr, 3000);
    ASSERT_EQ(tracks.size(), plainTracks.size());
    const auto differs = std::mismatch(tracks.begin(), tracks.end(), plainTracks.begin()).first;
    EXPECT_TRUE(differs == tracks.end()) << "photon " << differs - tracks.begin() << " moves";
    EXPECT_EQ(counts.EnergyHistogram, plainCounts.EnergyHistogram);
    EXPECT_EQ(counts.Counters.Incoherent, plainCounts.Counters.Incoherent);
    EXPECT_GT(counts.Counters.Incoherent, 1000);
    EXPECT_GT(counts.Counters.Coherent, 100);
  }
  // Value tables of other tables are not lent.
  PhysicsSetUp stale = withValues;
  stale.Tables.IncoherentFunction[10] *= 0.5;
  EXPECT_NE(FineLookups(stale).Incoherent(), &stale.ValueTables->Incoherent);
}

TEST(FinePhotonBatch, RefusesIndicesThatWouldWrapAround) {
  RunCounts counts;
  HeadlessTracer tracer;
  constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  RunFinePhotonBatch(FlatSetUp(), counts, 1, last, 1, tracer);  // the last index itself
  EXPECT_EQ(counts.Counters.Incident, 1);
  try {
    RunFinePhotonBatch(FlatSetUp(), counts, 1, last, 2, tracer);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("first photon's index"), std::string::npos) << e.what();
  }
  EXPECT_EQ(counts.Counters.Incident, 1);  // nothing run
}

// The draws are the photon's own generator's numbers in order, slot by slot;
// the free path's logarithm takes the positive form.
TEST(PhotonDraws, TakeThePhotonsOwnNumbersInOrder) {
  for (const auto& [seed, index] : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {1, 5}, {~0ull, 1ull << 40}}) {
    PhotonDraws draw(seed, index);
    draw.StartPhoton();
    EXPECT_EQ(draw.NextPhoton(), index + 1);
    PhotonRandom expected(seed, index);
    for (int slot = 1; slot <= 3; ++slot) {
      const double r = expected.NextRandom();
      EXPECT_EQ(draw.Draw(slot), r);
      EXPECT_EQ(draw.Slots()[slot], r);
    }
    const double mu = 0.25;
    const double r1 = expected.NextPositive();
    const double r2 = expected.NextRandom();
    const FreePath path = SampleFreePath(draw, mu);
    EXPECT_EQ(path.Length, (-math::Log(r1)) / mu);
    EXPECT_EQ(path.R2, r2);
    EXPECT_EQ(draw.Slots()[1], r1);
    EXPECT_EQ(draw.Slots()[2], r2);
  }
}

// Scripted numbers for the free path: a positive form, as the fine draws have.
struct PositiveScript {
  double Positive, Uniform;
  int Positives = 0;
  double DrawPositive(int) { return ++Positives, Positive; }
  double Draw(int) { return Uniform; }
};

// The positive form's ends: 1 gives a path of 0, the least number a path far
// beyond the program's generator's 9.70 mean free paths; drawn once each.
TEST(SampleFreePath, PositiveFormIsNeverDrawnAgainNorCapped) {
  const double least = std::ldexp(1.0, -53);
  for (const auto& [r1, mfp] : {std::pair{1.0, 0.0}, {0.5, std::log(2.0)}, {least, 53 * std::log(2.0)}}) {
    PositiveScript script{r1, 0.75};
    const FreePath path = SampleFreePath(script, 2.0);
    EXPECT_NEAR(path.Length * 2.0, mfp, 1e-12) << "r1 " << r1;
    EXPECT_EQ(path.R2, 0.75);
    EXPECT_EQ(script.Positives, 1);
  }
}

// At a fixed seed, enough photons' first free paths pass the program's
// generator's cap of 9.70 mean free paths (e^-9.7 of them, 12 expected here).
TEST(PhotonDraws, FreePathsPassTheProgramGeneratorsCap) {
  PhotonDraws draw(1, 0);
  int beyond = 0;
  double longest = 0;
  for (int i = 0; i < 200000; ++i) {
    draw.StartPhoton();
    const double length = SampleFreePath(draw, 1.0).Length;
    longest = std::max(longest, length);
    beyond += length > 9.70;
  }
  EXPECT_GE(beyond, 3) << "longest " << longest;
}

}  // namespace
}  // namespace quentra
