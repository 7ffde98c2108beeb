#include "transport/dose_tally.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "headless/parallel_run.h"
#include "physics_data/momentum_tables.h"
#include "run_setup/run_setup.h"
#include "tests/support/default_set_up.h"
#include "tests/support/first_collision.h"
#include "tests/support/rig.h"
#include "transport/interaction_physics.h"

namespace quentra {
namespace {

using test::DefaultSetUp;
using test::MeanElectronEnergy;
using test::SpectrumWeights;

RunOutcome DoseRun(const DefaultSetUp& d, std::uint64_t seed, PhotonRange range, unsigned threads) {
  RunOutcome o;
  o.dose.emplace();
  RunPhotonRange(d.setup(), seed, range, threads, nullptr, o);
  return o;
}

DoseTally::Units Total(const std::vector<DoseTally::Bin>& bins) {
  DoseTally::Units sum = 0;
  for (const DoseTally::Bin& b : bins) sum += b.sum;
  return sum;
}

TEST(DoseTally, TheGridsOfTheDefaultPhantom) {
  const DoseTally t;
  EXPECT_EQ(t.slabs, 40);
  EXPECT_EQ(t.voxelsX, 30);
  EXPECT_EQ(t.voxelsY, 30);
  EXPECT_EQ(t.voxelsZ, 20);
  EXPECT_EQ(t.pixelsX, 60);
  EXPECT_EQ(t.pixelsY, 60);
  EXPECT_EQ(t.axisLowX, 14);
  EXPECT_EQ(t.axisHighX, 15);
  EXPECT_EQ(t.axisHighY, 15);
  // A thickness off the bin size ends in a short bin; faces fall inside.
  Geometry g;
  g.thickness = 20.2;
  EXPECT_EQ(DoseTally(g).slabs, 41);
  EXPECT_EQ(DoseTally::BinOf(20.0, 0, 0.5, 40), 39);
  EXPECT_EQ(DoseTally::BinOf(0.0, 0, 0.5, 40), 0);
  EXPECT_EQ(DoseTally::BinOf(-15.0, -15, 1, 30), 0);
  g.thickness = 0;
  EXPECT_THROW(DoseTally{g}, std::invalid_argument);
  // The largest grids a run takes, and one voxel or pixel beyond.
  const Geometry corner{10, 10, 80, 256, 256, 16};
  EXPECT_EQ(DoseTally::SizeOf(corner).voxels, DoseTally::kMostVoxels);
  EXPECT_EQ(DoseTally::SizeOf(corner).pixels, DoseTally::kMostPixels);
  EXPECT_NO_THROW(DoseTally{corner});
  for (const Geometry& beyond : {Geometry{10, 10, 80, 256, 256, 16.5}, Geometry{10, 10, 80, 256.5, 256, 1}})
    EXPECT_THROW(DoseTally{beyond}, std::invalid_argument) << beyond.phantomWidth << " " << beyond.thickness;
}

// A thread's part of a run keeps the blocks its photons touched, and adds
// into a whole tally as the whole tally would have tallied the photons: at
// the grids' first and last voxels and pixels (a block cut short by the
// grid's end), a voxel twice in a photon, a history cut off.
TEST(DoseTally, ATouchedTallyKeepsWhatItsPhotonsReachedAndAddsUpAsAWholeOne) {
  DoseTally whole, touched(Geometry{}, DoseTally::Storage::Touched);
  auto photons = [](DoseTally& t) {
    t.StartPhoton();
    t.Step(-14.9, -14.9, 0.1);  // voxel 0
    t.Imparted(12.5);
    t.Step(14.9, 14.9, 19.9);  // the last voxel
    t.Imparted(3.25);
    t.Step(-14.8, -14.95, 0.2);  // voxel 0 again
    t.Imparted(1.0);
    t.Leave(14.7, 14.7, 19.9, 14.9, 14.9, 20.1, 60.0, true, 20.0);  // the last pixel
    t.EndPhoton();
    t.StartPhoton();
    t.Step(0.5, 0.5, 10.2);
    t.Imparted(7.0);  // cut off: never ends
    t.StartPhoton();
    t.Step(0.5, 0.5, 10.2);
    t.Imparted(40.0);
    t.Leave(-14.7, -14.7, 19.9, -14.9, -14.9, 20.1, 30.0, false, 20.0);  // pixel 0
    t.EndPhoton();
  };
  photons(whole);
  photons(touched);
  // Voxels 0, the axis's and the last lie in three blocks of 64; pixels 0
  // and the last in two.
  EXPECT_EQ(touched.VoxelsKept(), 3u * 64);
  EXPECT_EQ(touched.PixelsKept(), 2u * 64);
  EXPECT_EQ(touched.GridUnits(), whole.GridUnits());
  DoseTally sum;
  sum.Add(touched);
  EXPECT_EQ(sum.voxel, whole.voxel);
  EXPECT_EQ(sum.pixel, whole.pixel);
  EXPECT_EQ(sum.slab, whole.slab);
  EXPECT_EQ(sum.axisSlab, whole.axisSlab);
  EXPECT_EQ(sum.firstSlab, whole.firstSlab);
  EXPECT_EQ(sum.incident, 3);
  // Cleared for the next round, it keeps its blocks and adds nothing.
  touched.Clear();
  EXPECT_EQ(touched.VoxelsKept(), 3u * 64);
  sum.Add(touched);
  EXPECT_EQ(sum.voxel, whole.voxel);
  EXPECT_EQ(sum.pixel, whole.pixel);
}

// Deposits made by hand: every voxel and slab gets a photon's share once,
// the shares add up to the photon's rounded total, and the first
// interaction's energy is kept apart.
TEST(DoseTally, APhotonsDepositsAddUpToItsRoundedTotalWhereverTheyFall) {
  DoseTally t;
  t.StartPhoton();
  t.Step(0.2, 0.2, 0.7);  // slab 1, voxel (15, 15, 0)
  t.Imparted(0.1 + 1e-9);
  t.Step(0.3, 0.3, 0.8);  // the same slab and voxel
  t.Imparted(20.0000001);
  t.Step(-14.9, 14.9, 19.99);  // the last slab, a corner voxel
  t.Imparted(30.3);
  t.EndPhoton();
  const std::uint64_t total = ScatterTally::CoarseUnits(0.1 + 1e-9 + 20.0000001 + 30.3);
  EXPECT_EQ(t.GridUnits(), total);
  EXPECT_EQ(Total(t.slab), total);
  const DoseTally::Bin& near = t.slab[1];
  const DoseTally::Bin& far = t.slab[39];
  EXPECT_EQ(near.sum + far.sum, total);
  EXPECT_EQ(near.squares, near.sum * near.sum);  // one photon: its sum, squared once
  EXPECT_EQ(t.voxel[t.VoxelIndex(0, 29, 19)].sum, far.sum);
  EXPECT_EQ(t.firstSlab[1].sum, ScatterTally::CoarseUnits(0.1 + 1e-9));
  EXPECT_EQ(Total(t.firstSlab), t.firstSlab[1].sum);

  // A photon leaving through the exit face is pictured where it crosses it;
  // through a side, not at all.
  t.StartPhoton();
  t.Leave(1.0, -2.0, 19.0, 3.0, -4.0, 21.0, 40.0, false, 20.0);  // crosses at (2, -3)
  t.EndPhoton();
  t.StartPhoton();
  t.Leave(14.9, 0, 10, 15.5, 0, 10.1, 40.0, true, 20.0);
  t.EndPhoton();
  std::int64_t pictured = 0;
  for (const DoseTally::Pixel& p : t.pixel) pictured += p.primary + p.scattered;
  EXPECT_EQ(pictured, 1);
  const DoseTally::Pixel& p = t.pixel[static_cast<std::size_t>(24) * 60 + 34];  // x in [2, 2.5), y in [-3, -2.5)
  EXPECT_EQ(p.scattered, 1);
  EXPECT_EQ(p.scatteredEnergy.sum, ScatterTally::CoarseUnits(40.0));
  EXPECT_EQ(t.incident, 3);
}

// A deposit lands in the voxel, slab and column of its own point whatever
// the thickness: the last voxel layer takes a sliver of a slab beyond its
// two (3.0007 cm holds 7 slabs but 3 layers), and out-of-range points fall
// in the bins beside them.
TEST(DoseTally, ADepositFallsInTheBinsOfItsPoint) {
  for (const double thickness : {20.0, 20.2, 3.3, 3.0007, 2.5008, 1.0007, 0.3, 0.01})
    for (const double z : {0.0, 0.25, 0.5, 0.9999, 1.0, 1.5, 2.9999, 3.0, 3.0003, 19.99, 20.1})
      for (const double x : {0.2, 5.0}) {
        if (z > thickness) continue;
        Geometry g;
        g.thickness = thickness;
        DoseTally t(g);
        t.StartPhoton();
        t.Step(x, -0.2, z);
        t.Imparted(10.0);
        t.EndPhoton();
        const std::uint64_t units = ScatterTally::CoarseUnits(10.0);
        const int ix = DoseTally::BinOf(x, -15, 1, t.voxelsX), iy = DoseTally::BinOf(-0.2, -15, 1, t.voxelsY);
        const int iz = DoseTally::BinOf(z, 0, 1, t.voxelsZ), s = DoseTally::BinOf(z, 0, 0.5, t.slabs);
        const std::string where =
            "thickness " + std::to_string(thickness) + ", x " + std::to_string(x) + ", z " + std::to_string(z);
        EXPECT_EQ(t.voxel[t.VoxelIndex(ix, iy, iz)].sum, units) << where;
        EXPECT_EQ(t.GridUnits(), units) << where;
        EXPECT_EQ(t.slab[s].sum, units) << where;
        EXPECT_EQ(t.firstSlab[s].sum, units) << where;
        EXPECT_EQ(Total(t.axisSlab), x < 1 ? units : 0) << where;
        if (x < 1) {
          EXPECT_EQ(t.axisSlab[s].sum, units) << where;
        }
      }
  // A history cut off before its end leaves nothing to the next photon.
  DoseTally t;
  t.StartPhoton();
  t.Step(0.2, 0.2, 0.7);
  t.Imparted(5.0);
  t.StartPhoton();
  t.Step(0.2, 0.2, 0.7);
  t.Imparted(10.0);
  t.EndPhoton();
  EXPECT_EQ(t.GridUnits(), ScatterTally::CoarseUnits(10.0));
  EXPECT_EQ(Total(t.slab), ScatterTally::CoarseUnits(10.0));
  EXPECT_EQ(Total(t.axisSlab), ScatterTally::CoarseUnits(10.0));
  EXPECT_EQ(t.slab[1].squares, t.slab[1].sum * t.slab[1].sum);

  // Bins of coordinates off the axis: below it, NaN and -0 in the first;
  // at or beyond its end, in the last.
  const double nan = std::nan("");
  for (const auto& [f, bin] : std::vector<std::pair<double, int>>{
           {-1, 0}, {-0.0, 0}, {nan, 0}, {0.5, 0}, {2.9999, 2}, {9.5, 9}, {10, 9}, {1e300, 9}, {HUGE_VAL, 9}})
    EXPECT_EQ(DoseTally::BinAt(f, 10), bin) << f;
}

// The grid adds up to the interactions' imparted energy exactly, and the sums
// are the same on any threads and over any split of the photons.
TEST(DoseTally, TheGridBalancesTheImpartedEnergyAndSplitRunsAddUpExactly) {
  const DefaultSetUp d;
  const RunOutcome whole = DoseRun(d, 3, {0, 6000}, 1);
  ASSERT_TRUE(whole.dose);
  const DoseTally& t = *whole.dose;
  EXPECT_EQ(t.incident, 6000);
  EXPECT_GT(t.GridUnits(), 0u);
  EXPECT_EQ(t.GridUnits(), whole.tally.impartedUnits);
  EXPECT_EQ(Total(t.slab), whole.tally.impartedUnits);
  // The axis column, slab by slab, holds what its voxels hold.
  DoseTally::Units column = 0;
  for (int iz = 0; iz < t.voxelsZ; ++iz)
    for (int iy = t.axisLowY; iy <= t.axisHighY; ++iy)
      for (int ix = t.axisLowX; ix <= t.axisHighX; ++ix) column += t.voxel[t.VoxelIndex(ix, iy, iz)].sum;
  EXPECT_GT(column, 0u);
  EXPECT_EQ(Total(t.axisSlab), column);
  std::int64_t primaries = 0, scattered = 0;
  for (const DoseTally::Pixel& p : t.pixel) {
    primaries += p.primary;
    scattered += p.scattered;
  }
  EXPECT_EQ(primaries, whole.tally.exitFace[ScatterTally::kPrimary]);
  EXPECT_EQ(primaries + scattered,
            whole.tally.exitFace[ScatterTally::kPrimary] + whole.tally.exitFace[ScatterTally::kSingleIncoherent] +
                whole.tally.exitFace[ScatterTally::kSingleCoherent] + whole.tally.exitFace[ScatterTally::kMultiple]);

  RunOutcome pieces;
  for (const PhotonRange& r : {PhotonRange{3000, 3000}, PhotonRange{0, 777}, PhotonRange{777, 2223}})
    pieces.Merge(DoseRun(d, 3, r, 3));
  ASSERT_TRUE(pieces.dose);
  EXPECT_EQ(pieces.dose->slab, t.slab);
  EXPECT_EQ(pieces.dose->firstSlab, t.firstSlab);
  EXPECT_EQ(pieces.dose->axisSlab, t.axisSlab);
  EXPECT_EQ(pieces.dose->voxel, t.voxel);
  EXPECT_EQ(pieces.dose->pixel, t.pixel);
  EXPECT_EQ(pieces.dose->incident, t.incident);

  // A run without the tally has the same counts: the tally only observes.
  RunOutcome plain;
  RunPhotonRange(d.setup(), 3, {0, 6000}, 2, nullptr, plain);
  EXPECT_FALSE(plain.dose);
  EXPECT_EQ(plain.counts, whole.counts);
  EXPECT_EQ(plain.tally.impartedUnits, whole.tally.impartedUnits);
}

// ---- independent expectations ----

// The primary part of the exit image against Beer-Lambert along each
// pixel's rays: a pixel at the exit face sees the entry points over its own
// area scaled back by fsd / (fsd + thickness).
TEST(DoseTally, ThePrimaryExitImageFollowsBeerLambertPixelByPixel) {
  const DefaultSetUp d;
  const std::uint64_t photons = 400000;
  const RunOutcome o = DoseRun(d, 11, {0, photons}, 3);
  const DoseTally& t = *o.dose;
  const auto weights = SpectrumWeights(d.setup());
  std::vector<double> mu;
  for (const auto& [E, p] : weights) mu.push_back(TissueCoefficients(d.setup().Tables, E).total);
  const double f = kFocusSurfaceDistance, T = kPhantomDepth;
  const double back = f / (f + T);
  const double half = kFieldSize / 2;
  // Pixels are gathered into 2 x 2 blocks (1 cm), each kept to its own
  // expectation; the sub-grid integrates the slow fall of exp(-mu L).
  double chi2 = 0;
  int cells = 0;
  double worst = 0;
  for (int by = 0; by < t.pixelsY / 2; ++by)
    for (int bx = 0; bx < t.pixelsX / 2; ++bx) {
      double expected = 0;
      std::int64_t seen = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const int ix = 2 * bx + i, iy = 2 * by + j;
          seen += t.pixel[static_cast<std::size_t>(iy) * t.pixelsX + ix].primary;
          const int sub = 6;
          const double step = DoseTally::kPixelCm * back / sub;
          for (int b = 0; b < sub; ++b)
            for (int a = 0; a < sub; ++a) {
              const double x = (t.PixelLowX(ix) * back) + (a + 0.5) * step;
              const double y = (t.PixelLowY(iy) * back) + (b + 0.5) * step;
              if (std::fabs(x) > half || std::fabs(y) > half) continue;
              const double L = T * std::sqrt(x * x + y * y + f * f) / f;
              double through = 0;
              for (std::size_t e = 0; e < weights.size(); ++e) through += weights[e].second * std::exp(-mu[e] * L);
              expected += double(photons) * (step * step) / (kFieldSize * kFieldSize) * through;
            }
        }
      if (expected < 5) {
        // Outside the beam's shadow no primary arrives; along its edge the
        // blocks are too sparse to weigh.
        if (expected == 0) {
          EXPECT_EQ(seen, 0) << "block " << bx << ", " << by;
        }
        continue;
      }
      const double z = (double(seen) - expected) / std::sqrt(expected);
      chi2 += z * z;
      worst = std::max(worst, std::fabs(z));
      ++cells;
    }
  ASSERT_GT(cells, 400);
  // chi^2 of `cells` degrees of freedom: mean cells, sd sqrt(2 cells).
  EXPECT_LT(std::fabs(chi2 - cells), 5 * std::sqrt(2.0 * cells)) << "chi2 " << chi2 << " over " << cells;
  EXPECT_LT(worst, 5.0);
}

// What the photons' first interactions impart by depth, against the
// attenuated primary fluence times the interaction coefficients times the
// mean energy each interaction gives: E for photoelectric, the electron's
// mean share for incoherent, none for coherent.
TEST(DoseTally, TheFirstInteractionsDepthDoseFollowsItsAnalyticForm) {
  const DefaultSetUp d;
  const std::uint64_t photons = 200000;
  const RunOutcome o = DoseRun(d, 5, {0, photons}, 3);
  const DoseTally& t = *o.dose;
  const PhysicsTables& tables = d.setup().Tables;
  const auto weights = SpectrumWeights(d.setup());
  struct Row {
    double mu, meanImparted;
  };
  std::vector<Row> rows;
  for (const auto& [E, p] : weights) {
    const Coefficients c = TissueCoefficients(tables, E);
    rows.push_back({c.total, (c.photoelectric * E + c.incoherent * MeanElectronEnergy(tables, E)) / c.total});
  }
  // The field's rays on a grid; no ray reaches a side before the exit face.
  const int grid = 40;
  std::vector<double> secant;
  for (int b = 0; b < grid; ++b)
    for (int a = 0; a < grid; ++a) {
      const double x = -kFieldSize / 2 + (a + 0.5) * kFieldSize / grid;
      const double y = -kFieldSize / 2 + (b + 0.5) * kFieldSize / grid;
      secant.push_back(std::sqrt(x * x + y * y + kFocusSurfaceDistanceSquared) / kFocusSurfaceDistance);
    }
  double chi2 = 0;
  for (int s = 0; s < t.slabs; ++s) {
    const double z0 = s * DoseTally::kSlabCm, z1 = z0 + DoseTally::kSlabCm;
    double expected = 0;  // keV per incident photon
    for (std::size_t e = 0; e < rows.size(); ++e) {
      double interacting = 0;
      for (double sec : secant) interacting += std::exp(-rows[e].mu * z0 * sec) - std::exp(-rows[e].mu * z1 * sec);
      expected += weights[e].second * rows[e].meanImparted * interacting / double(secant.size());
    }
    const double n = double(photons);
    const double units = ScatterTally::kCoarseUnitsPerKeV;
    const double mean = double(t.firstSlab[s].sum) / units / n;
    const double meanSquare = double(t.firstSlab[s].squares) / (units * units) / n;
    const double se = std::sqrt((meanSquare - mean * mean) / (n - 1));
    const double z = (mean - expected) / se;
    chi2 += z * z;
    EXPECT_LT(std::fabs(z), 5.0) << "slab " << s << ": " << mean << " keV against " << expected;
  }
  EXPECT_LT(chi2, t.slabs + 5 * std::sqrt(2.0 * t.slabs));
}

}  // namespace
}  // namespace quentra
