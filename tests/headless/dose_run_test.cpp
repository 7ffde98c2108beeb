// The dose tally over whole runs: its grid against the imparted energy, over
// threads and splits of the photons, and against the physics it should show.
#include "headless/parallel_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "physics_data/momentum_tables.h"
#include "run_setup/run_setup.h"
#include "tests/support/default_set_up.h"
#include "tests/support/first_collision.h"
#include "tests/support/rig.h"
#include "transport/dose_tally.h"
#include "transport/interaction_physics.h"

namespace quentra {
namespace {

using test::DefaultSetUp;
using test::MeanElectronEnergy;
using test::SpectrumWeights;

RunOutcome DoseRun(const DefaultSetUp& d, std::uint64_t seed, PhotonRange range, unsigned threads) {
  RunOutcome o;
  o.Dose.emplace();
  RunPhotonRange(d.setup(), seed, range, threads, nullptr, o);
  return o;
}

DoseTally::Units Total(const std::vector<DoseTally::Bin>& bins) {
  DoseTally::Units sum = 0;
  for (const DoseTally::Bin& b : bins) sum += b.Sum;
  return sum;
}

// The grid adds up to the interactions' imparted energy exactly, and the sums
// are the same on any threads and over any split of the photons.
TEST(DoseTallyRun, TheGridBalancesTheImpartedEnergyAndSplitRunsAddUpExactly) {
  const DefaultSetUp d;
  const RunOutcome whole = DoseRun(d, 3, {0, 6000}, 1);
  ASSERT_TRUE(whole.Dose);
  const DoseTally& t = *whole.Dose;
  EXPECT_EQ(t.Incident, 6000);
  EXPECT_GT(t.GridUnits(), 0u);
  EXPECT_EQ(t.GridUnits(), whole.Tally.ImpartedUnits);
  EXPECT_EQ(Total(t.Slab), whole.Tally.ImpartedUnits);
  // The axis column, slab by slab, holds what its voxels hold.
  DoseTally::Units column = 0;
  for (int iz = 0; iz < t.VoxelsZ; ++iz)
    for (int iy = t.AxisLowY; iy <= t.AxisHighY; ++iy)
      for (int ix = t.AxisLowX; ix <= t.AxisHighX; ++ix) column += t.Voxel[t.VoxelIndex(ix, iy, iz)].Sum;
  EXPECT_GT(column, 0u);
  EXPECT_EQ(Total(t.AxisSlab), column);
  std::int64_t primaries = 0, scattered = 0;
  for (const DoseTally::Pixel& p : t.PixelSums) {
    primaries += p.Primary;
    scattered += p.Scattered;
  }
  EXPECT_EQ(primaries, whole.Tally.ExitFace[ScatterTally::kPrimary]);
  EXPECT_EQ(primaries + scattered,
            whole.Tally.ExitFace[ScatterTally::kPrimary] + whole.Tally.ExitFace[ScatterTally::kSingleIncoherent] +
                whole.Tally.ExitFace[ScatterTally::kSingleCoherent] + whole.Tally.ExitFace[ScatterTally::kMultiple]);

  RunOutcome pieces;
  for (const PhotonRange& r : {PhotonRange{3000, 3000}, PhotonRange{0, 777}, PhotonRange{777, 2223}})
    pieces.Merge(DoseRun(d, 3, r, 3));
  ASSERT_TRUE(pieces.Dose);
  EXPECT_EQ(pieces.Dose->Slab, t.Slab);
  EXPECT_EQ(pieces.Dose->FirstSlab, t.FirstSlab);
  EXPECT_EQ(pieces.Dose->AxisSlab, t.AxisSlab);
  EXPECT_EQ(pieces.Dose->Voxel, t.Voxel);
  EXPECT_EQ(pieces.Dose->PixelSums, t.PixelSums);
  EXPECT_EQ(pieces.Dose->Incident, t.Incident);

  // A run without the tally has the same counts: the tally only observes.
  RunOutcome plain;
  RunPhotonRange(d.setup(), 3, {0, 6000}, 2, nullptr, plain);
  EXPECT_FALSE(plain.Dose);
  EXPECT_EQ(plain.Counters, whole.Counters);
  EXPECT_EQ(plain.Tally.ImpartedUnits, whole.Tally.ImpartedUnits);
}

// ---- independent expectations ----

// The primary part of the exit image against Beer-Lambert along each
// pixel's rays: a pixel at the exit face sees the entry points over its own
// area scaled back by fsd / (fsd + thickness).
TEST(DoseTallyRun, ThePrimaryExitImageFollowsBeerLambertPixelByPixel) {
  const DefaultSetUp d;
  const std::uint64_t photons = 400000;
  const RunOutcome o = DoseRun(d, 11, {0, photons}, 3);
  const DoseTally& t = *o.Dose;
  const auto weights = SpectrumWeights(d.setup());
  std::vector<double> mu;
  for (const auto& [E, p] : weights) mu.push_back(TissueCoefficients(d.setup().Tables, E).Total);
  const double f = kFocusSurfaceDistance, T = kPhantomDepth;
  const double back = f / (f + T);
  const double half = kFieldSize / 2;
  // Pixels are gathered into 2 x 2 blocks (1 cm), each kept to its own
  // expectation; the sub-grid integrates the slow fall of exp(-mu L).
  double chi2 = 0;
  int cells = 0;
  double worst = 0;
  for (int by = 0; by < t.PixelsY / 2; ++by)
    for (int bx = 0; bx < t.PixelsX / 2; ++bx) {
      double expected = 0;
      std::int64_t seen = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const int ix = 2 * bx + i, iy = 2 * by + j;
          seen += t.PixelSums[static_cast<std::size_t>(iy) * t.PixelsX + ix].Primary;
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
TEST(DoseTallyRun, TheFirstInteractionsDepthDoseFollowsItsAnalyticForm) {
  const DefaultSetUp d;
  const std::uint64_t photons = 200000;
  const RunOutcome o = DoseRun(d, 5, {0, photons}, 3);
  const DoseTally& t = *o.Dose;
  const PhysicsTables& tables = d.setup().Tables;
  const auto weights = SpectrumWeights(d.setup());
  struct Row {
    double Mu, MeanImparted;
  };
  std::vector<Row> rows;
  for (const auto& [E, p] : weights) {
    const Coefficients c = TissueCoefficients(tables, E);
    rows.push_back({c.Total, (c.Photoelectric * E + c.Incoherent * MeanElectronEnergy(tables, E)) / c.Total});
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
  for (int s = 0; s < t.Slabs; ++s) {
    const double z0 = s * DoseTally::kSlabCm, z1 = z0 + DoseTally::kSlabCm;
    double expected = 0;  // keV per incident photon
    for (std::size_t e = 0; e < rows.size(); ++e) {
      double interacting = 0;
      for (double sec : secant) interacting += std::exp(-rows[e].Mu * z0 * sec) - std::exp(-rows[e].Mu * z1 * sec);
      expected += weights[e].second * rows[e].MeanImparted * interacting / double(secant.size());
    }
    const double n = double(photons);
    const double units = ScatterTally::kCoarseUnitsPerKeV;
    const double mean = double(t.FirstSlab[s].Sum) / units / n;
    const double meanSquare = double(t.FirstSlab[s].Squares) / (units * units) / n;
    const double se = std::sqrt((meanSquare - mean * mean) / (n - 1));
    const double z = (mean - expected) / se;
    chi2 += z * z;
    EXPECT_LT(std::fabs(z), 5.0) << "slab " << s << ": " << mean << " keV against " << expected;
  }
  EXPECT_LT(chi2, t.Slabs + 5 * std::sqrt(2.0 * t.Slabs));
}

}  // namespace
}  // namespace quentra
