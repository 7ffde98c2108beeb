// The dose tally's grids and bins, and what it keeps of photons tallied by
// hand, alone and added up from a thread's part.
#include "transport/dose_tally.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "transport/scatter_tally.h"

namespace quentra {
namespace {

DoseTally::Units Total(const std::vector<DoseTally::Bin>& bins) {
  DoseTally::Units sum = 0;
  for (const DoseTally::Bin& b : bins) sum += b.Sum;
  return sum;
}

TEST(DoseTally, TheGridsOfTheDefaultPhantom) {
  const DoseTally t;
  EXPECT_EQ(t.Slabs, 40);
  EXPECT_EQ(t.VoxelsX, 30);
  EXPECT_EQ(t.VoxelsY, 30);
  EXPECT_EQ(t.VoxelsZ, 20);
  EXPECT_EQ(t.PixelsX, 60);
  EXPECT_EQ(t.PixelsY, 60);
  EXPECT_EQ(t.AxisLowX, 14);
  EXPECT_EQ(t.AxisHighX, 15);
  EXPECT_EQ(t.AxisHighY, 15);
  // A thickness off the bin size ends in a short bin; faces fall inside.
  Geometry g;
  g.Thickness = 20.2;
  EXPECT_EQ(DoseTally(g).Slabs, 41);
  EXPECT_EQ(DoseTally::BinOf(20.0, 0, 0.5, 40), 39);
  EXPECT_EQ(DoseTally::BinOf(0.0, 0, 0.5, 40), 0);
  EXPECT_EQ(DoseTally::BinOf(-15.0, -15, 1, 30), 0);
  g.Thickness = 0;
  EXPECT_THROW(DoseTally{g}, std::invalid_argument);
  // The largest grids a run takes, and one voxel or pixel beyond.
  const Geometry corner{10, 10, 80, 256, 256, 16};
  EXPECT_EQ(DoseTally::SizeOf(corner).Voxels, DoseTally::kMostVoxels);
  EXPECT_EQ(DoseTally::SizeOf(corner).Pixels, DoseTally::kMostPixels);
  EXPECT_NO_THROW(DoseTally{corner});
  for (const Geometry& beyond : {Geometry{10, 10, 80, 256, 256, 16.5}, Geometry{10, 10, 80, 256.5, 256, 1}})
    EXPECT_THROW(DoseTally{beyond}, std::invalid_argument) << beyond.PhantomWidth << " " << beyond.Thickness;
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
  EXPECT_EQ(sum.Voxel, whole.Voxel);
  EXPECT_EQ(sum.PixelSums, whole.PixelSums);
  EXPECT_EQ(sum.Slab, whole.Slab);
  EXPECT_EQ(sum.AxisSlab, whole.AxisSlab);
  EXPECT_EQ(sum.FirstSlab, whole.FirstSlab);
  EXPECT_EQ(sum.Incident, 3);
  // Cleared for the next round, it keeps its blocks and adds nothing.
  touched.Clear();
  EXPECT_EQ(touched.VoxelsKept(), 3u * 64);
  sum.Add(touched);
  EXPECT_EQ(sum.Voxel, whole.Voxel);
  EXPECT_EQ(sum.PixelSums, whole.PixelSums);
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
  EXPECT_EQ(Total(t.Slab), total);
  const DoseTally::Bin& near = t.Slab[1];
  const DoseTally::Bin& far = t.Slab[39];
  EXPECT_EQ(near.Sum + far.Sum, total);
  EXPECT_EQ(near.Squares, near.Sum * near.Sum);  // one photon: its sum, squared once
  EXPECT_EQ(t.Voxel[t.VoxelIndex(0, 29, 19)].Sum, far.Sum);
  EXPECT_EQ(t.FirstSlab[1].Sum, ScatterTally::CoarseUnits(0.1 + 1e-9));
  EXPECT_EQ(Total(t.FirstSlab), t.FirstSlab[1].Sum);

  // A photon leaving through the exit face is pictured where it crosses it;
  // through a side, not at all.
  t.StartPhoton();
  t.Leave(1.0, -2.0, 19.0, 3.0, -4.0, 21.0, 40.0, false, 20.0);  // crosses at (2, -3)
  t.EndPhoton();
  t.StartPhoton();
  t.Leave(14.9, 0, 10, 15.5, 0, 10.1, 40.0, true, 20.0);
  t.EndPhoton();
  std::int64_t pictured = 0;
  for (const DoseTally::Pixel& p : t.PixelSums) pictured += p.Primary + p.Scattered;
  EXPECT_EQ(pictured, 1);
  const DoseTally::Pixel& p = t.PixelSums[static_cast<std::size_t>(24) * 60 + 34];  // x in [2, 2.5), y in [-3, -2.5)
  EXPECT_EQ(p.Scattered, 1);
  EXPECT_EQ(p.ScatteredEnergy.Sum, ScatterTally::CoarseUnits(40.0));
  EXPECT_EQ(t.Incident, 3);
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
        g.Thickness = thickness;
        DoseTally t(g);
        t.StartPhoton();
        t.Step(x, -0.2, z);
        t.Imparted(10.0);
        t.EndPhoton();
        const std::uint64_t units = ScatterTally::CoarseUnits(10.0);
        const int ix = DoseTally::BinOf(x, -15, 1, t.VoxelsX), iy = DoseTally::BinOf(-0.2, -15, 1, t.VoxelsY);
        const int iz = DoseTally::BinOf(z, 0, 1, t.VoxelsZ), s = DoseTally::BinOf(z, 0, 0.5, t.Slabs);
        const std::string where =
            "thickness " + std::to_string(thickness) + ", x " + std::to_string(x) + ", z " + std::to_string(z);
        EXPECT_EQ(t.Voxel[t.VoxelIndex(ix, iy, iz)].Sum, units) << where;
        EXPECT_EQ(t.GridUnits(), units) << where;
        EXPECT_EQ(t.Slab[s].Sum, units) << where;
        EXPECT_EQ(t.FirstSlab[s].Sum, units) << where;
        EXPECT_EQ(Total(t.AxisSlab), x < 1 ? units : 0) << where;
        if (x < 1) {
          EXPECT_EQ(t.AxisSlab[s].Sum, units) << where;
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
  EXPECT_EQ(Total(t.Slab), ScatterTally::CoarseUnits(10.0));
  EXPECT_EQ(Total(t.AxisSlab), ScatterTally::CoarseUnits(10.0));
  EXPECT_EQ(t.Slab[1].Squares, t.Slab[1].Sum * t.Slab[1].Sum);

  // Bins of coordinates off the axis: below it, NaN and -0 in the first;
  // at or beyond its end, in the last.
  const double nan = std::nan("");
  for (const auto& [f, bin] : std::vector<std::pair<double, int>>{
           {-1, 0}, {-0.0, 0}, {nan, 0}, {0.5, 0}, {2.9999, 2}, {9.5, 9}, {10, 9}, {1e300, 9}, {HUGE_VAL, 9}})
    EXPECT_EQ(DoseTally::BinAt(f, 10), bin) << f;
}

}  // namespace
}  // namespace quentra
