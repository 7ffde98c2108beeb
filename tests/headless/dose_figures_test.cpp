// The central-axis dose on its own terms: in pGy from the axis column's
// imparted energy over its mass, with every unit written out here, and
// against a first-collision estimate from the spectrum and the tissue table.
#include "headless/dose_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/headless_run.h"
#include "physics_data/momentum_tables.h"
#include "run_state/scene_geometry.h"
#include "tests/support/first_collision.h"
#include "tests/support/shipped_data.h"
#include "transport/interaction_physics.h"

namespace quentra {
namespace {

using test::MeanElectronEnergy;
using test::SpectrumWeights;

// The units, written out rather than taken from the code under test.
constexpr double kJoulesPerKeV = 1.602176634e-16;  // 1 eV is 1.602176634e-19 J
constexpr double kGramsPerCm3 = 1.00;              // ICRU soft tissue
constexpr double kKgPerGram = 1e-3;
constexpr double kPicoGrayPerGray = 1e12;  // 1 Gy is 1 J/kg

// The dose in pGy of `keV` imparted in `cm3` of tissue.
double DosePGy(double keV, double cm3) {
  const double kg = cm3 * kGramsPerCm3 * kKgPerGram;
  return keV * kJoulesPerKeV / kg * kPicoGrayPerGray;
}

// A seeded dose run of the fine generator on the shipped data.
struct DoseRun {
  DoseRun(const std::string& photons, std::optional<std::string> field, std::optional<std::string> thickness) {
    HeadlessRunRequest r;
    r.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
    r.Generator.Seed = WholeArgument::FromNumber(17);
    r.Generator.Threads = WholeArgument::FromNumber(4);
    r.Photons.Count = photons;
    r.Geometry.Field = std::move(field);
    r.Geometry.Thickness = std::move(thickness);
    r.Tallies.Dose = true;
    Run = std::make_unique<HeadlessRun>(r);
    Outcome = Run->Run();
  }
  const DoseTally& tally() const { return *Outcome.Dose; }
  std::unique_ptr<HeadlessRun> Run;
  RunOutcome Outcome;
};

// Energy in coarse units per photon, as keV.
double KeVPerPhoton(DoseTally::Units units, std::int64_t photons) {
  return static_cast<double>(units) / ScatterTally::kCoarseUnitsPerKeV / static_cast<double>(photons);
}

// Each 1 cm layer of the axis column holds two 0.5 cm slabs: the mean of
// their axis doses is the dose of the layer's 2 x 2 x 1 cm of voxels, 4 g;
// the grid gives each of those voxels its own dose over its 1 g.
TEST(DepthDose, TheAxisDoseIsTheAxisVoxelsEnergyOverTheirMass) {
  const DoseRun d("200000", std::nullopt, std::nullopt);
  const DoseTally& t = d.tally();
  const std::vector<DepthDoseRow> rows = DepthDose(t);
  ASSERT_EQ(t.Slabs, 40);
  ASSERT_EQ(t.VoxelsZ, 20);
  ASSERT_EQ(rows.size(), 40u);
  const int columnVoxels = (t.AxisHighX - t.AxisLowX + 1) * (t.AxisHighY - t.AxisLowY + 1);
  ASSERT_EQ(columnVoxels, 4);
  const double layerCm3 = 2.0 * 2.0 * 1.0;
  const DoseGridFigures grid = DoseGrid(t);
  for (int iz = 0; iz < t.VoxelsZ; ++iz) {
    DoseTally::Units units = 0;
    for (int iy = t.AxisLowY; iy <= t.AxisHighY; ++iy)
      for (int ix = t.AxisLowX; ix <= t.AxisHighX; ++ix) {
        const auto v = static_cast<std::size_t>(t.VoxelIndex(ix, iy, iz));
        units += t.Voxel[v].Sum;
        // The grid's own dose of each 1 cm^3 voxel, 1 g.
        const double voxelDose = DosePGy(KeVPerPhoton(t.Voxel[v].Sum, t.Incident), 1.0);
        EXPECT_NEAR(grid.DosePGy[v], voxelDose, 1e-12 * voxelDose) << "voxel " << ix << ", " << iy << ", " << iz;
      }
    // The voxels and the slabs take the same shares of the same deposits.
    ASSERT_EQ(units, t.AxisSlab[2 * iz].Sum + t.AxisSlab[2 * iz + 1].Sum) << "layer " << iz;
    const double expected = DosePGy(KeVPerPhoton(units, t.Incident), layerCm3);
    ASSERT_GT(expected, 0) << "layer " << iz;
    const double shown = (rows[2 * iz].AxisDosePGy + rows[2 * iz + 1].AxisDosePGy) / 2;
    EXPECT_NEAR(shown, expected, 1e-12 * expected) << "layer " << iz;
  }
  // Each slab's error over its dose is its energy's relative error, from
  // the per-photon sums: sqrt((q / n - mean^2) / (n - 1)) over the mean.
  const double n = static_cast<double>(t.Incident);
  for (int s = 0; s < t.Slabs; ++s) {
    const double mean = KeVPerPhoton(t.AxisSlab[s].Sum, t.Incident);
    const double units = ScatterTally::kCoarseUnitsPerKeV;
    const double meanSquare = static_cast<double>(t.AxisSlab[s].Squares) / (units * units) / n;
    const double relative = std::sqrt((meanSquare - mean * mean) / (n - 1)) / mean;
    EXPECT_NEAR(rows[s].AxisDoseError / rows[s].AxisDosePGy, relative, 1e-9 * relative) << "slab " << s;
  }
}

// A slab of 0.1 mm with a 1.8 cm field inside the 2 x 2 cm axis column:
// every primary crosses the column, and what it imparts there is, but for
// a little, what its first interaction leaves. That is, per incident
// photon, sum over the spectrum of p(E) (1 - exp(-mu(E) L)) times the mean
// an interaction imparts (E for photoelectric absorption, the electron's
// mean share for incoherent scattering, none for coherent), over the
// column's 0.04 g. The photons scattered in so thin a slab seldom interact
// again within it: they add about 0.6 %, below one standard error here.
TEST(DepthDose, TheAxisDoseOfAThinSlabIsItsFirstCollisionDose) {
  const DoseRun d("10000000", "1.8", "0.01");
  const DoseTally& t = d.tally();
  const std::vector<DepthDoseRow> rows = DepthDose(t);
  ASSERT_EQ(rows.size(), 1u);
  const PhysicsSetUp& setup = d.Run->State().SetUp;
  const double thickness = 0.01, field = 1.8, fsd = kFocusSurfaceDistance;
  // The rays' secants over the field, on a grid.
  const int grid = 20;
  std::vector<double> secant;
  for (int b = 0; b < grid; ++b)
    for (int a = 0; a < grid; ++a) {
      const double x = -field / 2 + (a + 0.5) * field / grid, y = -field / 2 + (b + 0.5) * field / grid;
      secant.push_back(std::sqrt(x * x + y * y + fsd * fsd) / fsd);
    }
  double keV = 0;  // imparted per incident photon
  for (const auto& [E, p] : SpectrumWeights(setup)) {
    const Coefficients c = TissueCoefficients(setup.Tables, E);
    const double perInteraction = (c.Photoelectric * E + c.Incoherent * MeanElectronEnergy(setup.Tables, E)) / c.Total;
    double interacting = 0;
    for (const double sec : secant) interacting += 1 - std::exp(-c.Total * thickness * sec);
    keV += p * perInteraction * interacting / static_cast<double>(secant.size());
  }
  const double expected = DosePGy(keV, 2.0 * 2.0 * thickness);
  const DepthDoseRow& row = rows[0];
  EXPECT_LT(std::fabs(row.AxisDosePGy - expected), 4 * row.AxisDoseError)
      << row.AxisDosePGy << " ± " << row.AxisDoseError << " pGy against " << expected << " pGy";
  // Four standard errors are a few per cent of the dose.
  EXPECT_LT(row.AxisDoseError, 0.015 * expected);
}

}  // namespace
}  // namespace quentra
