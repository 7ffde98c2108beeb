// The block as the flights ask it: the region at a point (the faces
// inside), the material that fills it, and how far a flight may go.
#include "transport/block_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "transport/photon_batch.h"

namespace quentra {
namespace {

// Checks the block's region, material and distance queries against hand-worked cases, mostly at
// the faces, where an off-by-one-ulp or a wrong comparison would show. Points are asked both of
// the default geometry and of a RunGeometry built from a Geometry, which must agree when the
// Geometry is left at its defaults. The last test follows a photon through MoveInto, which ties
// position, region and material together.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The next representable double, so a point built with it misses a face by the least possible
// amount and no tolerance can hide in the test.
double Above(double v) { return std::nextafter(v, kInf); }
double Below(double v) { return std::nextafter(v, -kInf); }

struct RegionCase {
  const char* Name;
  ScenePoint Q;
  RegionId Region;
};

TEST(BlockGeometry, DesktopBlockCountsItsFacesInside) {
  const RegionCase cases[] = {
      {"centre", {0, 0, 10}, kBlock},
      {"entrance face", {0, 0, 0}, kBlock},
      {"entrance face, -0", {0, 0, -0.0}, kBlock},
      {"exit face", {0, 0, 20}, kBlock},
      {"side faces' corner", {-15, 15, 20}, kBlock},
      {"just above the entrance", {0, 0, Below(0)}, kOutside},
      {"just past the exit", {0, 0, Above(20)}, kOutside},
      {"just past x = 15", {Above(15), 0, 10}, kOutside},
      {"just past x = -15", {Below(-15), 0, 10}, kOutside},
      {"just past y = 15", {0, Above(15), 10}, kOutside},
      {"just past y = -15", {0, Below(-15), 10}, kOutside},
      {"not a number", {std::nan(""), 0, 10}, kOutside},
  };
  // NaN compares false with everything, so it comes out as outside only if the region test asks
  // whether a point is within the faces, not whether it is beyond one.
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RegionAt(c.Q), c.Region);
    EXPECT_EQ(RegionAt(c.Q, RunGeometry(Geometry{})), c.Region);
    EXPECT_EQ(RegionAt(c.Q) == kBlock, InsidePhantom(c.Q));
  }
}

// Width and height are centred on the axis while depth starts at 0: 10 by 6 by 4 gives x within 5,
// y within 3 and z from 0 to 4.
TEST(BlockGeometry, RunBlockHasItsOwnFaces) {
  Geometry g;
  g.PhantomWidth = 10;
  g.PhantomHeight = 6;
  g.Thickness = 4;
  const RunGeometry run(g);
  const RegionCase cases[] = {
      {"corner", {5, -3, 4}, kBlock},
      {"past x = 5", {Above(5), 0, 2}, kOutside},
      {"past y = -3", {0, Below(-3), 2}, kOutside},
      {"past z = 4", {0, 0, Above(4)}, kOutside},
      {"inside the desktop block only", {0, 0, 10}, kOutside},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RegionAt(c.Q, run), c.Region);
  }
}

TEST(BlockGeometry, BlockIsOfItsGeometrysMaterial) {
  EXPECT_EQ(EntryRegion(), kBlock);
  EXPECT_EQ(MaterialIn(kBlock), kSoftTissue);
  static_assert(OneMaterialGeometry<DesktopGeometry> && !OneMaterialGeometry<RunGeometry>);
  RunGeometry run(Geometry{});
  EXPECT_EQ(MaterialIn(kBlock, run), kSoftTissue);
  // Set after construction, so the material must be read from the run's geometry at each call;
  // this is why RunGeometry can't count as a one-material geometry.
  run.BlockMaterial = MaterialId{3};
  EXPECT_EQ(MaterialIn(kBlock, run), MaterialId{3});
}

TEST(BlockGeometry, DistanceToTheNearestFaceAhead) {
  const double h = std::sqrt(0.5);
  struct Case {
    const char* Name;
    ScenePoint Q;
    Direction D;  // sinTheta, cosTheta, sinPhi, cosPhi
    double Distance;
  };
  // The smallest distance over the faces ahead wins. From (10, 0, 1) the side is 5 / h away and
  // the exit face 19 / h, so 5 / h is expected.
  const Case cases[] = {
      {"down the axis", {0, 0, 10}, {0, 1, 0, 1}, 10},
      {"back up", {0, 0, 5}, {0, -1, 0, 1}, 5},
      {"along +x", {14, 0, 10}, {1, 0, 0, 1}, 1},
      {"along -y", {0, 2, 10}, {1, 0, -1, 0}, 17},
      {"slanted, the exit face first", {0, 0, 10}, {h, h, 0, 1}, 10 / h},
      {"slanted, a side first", {10, 0, 1}, {h, h, 0, 1}, 5 / h},
      {"on a face, leaving", {15, 0, 10}, {1, 0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_DOUBLE_EQ(DistanceToBoundary(c.Q, c.D), c.Distance);
  }
}

// A photon moving into a region of another material leaves its coefficients
// to be worked out for that material; the same material keeps them.
TEST(BlockGeometry, MovingIntoAnotherMaterialRenewsTheCoefficients) {
  RunGeometry run(Geometry{});
  PhotonState p{};
  // MuEnergy equal to E marks the coefficients as current, so only the change of material can part
  // the two here.
  p.E = p.MuEnergy = 60;
  p.Material = MaterialId{2};
  MoveInto(p, {1, 2, 3}, kBlock, run);
  EXPECT_EQ(p.Material, kSoftTissue);
  EXPECT_NE(p.MuEnergy, p.E);
  EXPECT_EQ(p.Z, 3);
  // Marks the coefficients current again; the second move stays in soft tissue and must leave that
  // mark alone.
  p.MuEnergy = p.E;
  MoveInto(p, {1, 2, 4}, kBlock, run);
  EXPECT_EQ(p.MuEnergy, p.E);
}

}  // namespace
}  // namespace quentra
