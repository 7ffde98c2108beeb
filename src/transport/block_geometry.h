#pragma once
// The scene as the flights ask it: which region a point lies in, which
// material fills a region, and how far a photon may fly before it meets a
// boundary. Today the scene is one block of one material in vacuum, a photon
// that leaves the block being lost; G is DesktopGeometry, whose sizes are
// constants the compiler folds into the batch, or RunGeometry, read at run
// time (run_state/scene_geometry.h).
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "physics_data/material_registry.h"
#include "run_state/scene_geometry.h"
#include "transport/interaction_physics.h"

namespace quentra {

// A region of the scene: the block, or the outside, where no photon is
// followed.
struct RegionId {
  std::uint8_t Value = 0;
  friend constexpr bool operator==(RegionId, RegionId) = default;
};
inline constexpr RegionId kOutside{0};
inline constexpr RegionId kBlock{1};

// Points on the faces count as inside. All four tests are made, for one
// branch on whether the photon leaves in place of four.
template <class G = DesktopGeometry>
inline bool InsidePhantom(const ScenePoint& q, G g = {}) {
  const bool across = std::fabs(q.X) <= g.HalfWidth;
  const bool along = std::fabs(q.Y) <= g.HalfHeight;
  const bool below = q.Z >= 0;
  const bool above = q.Z <= g.Depth;
  return static_cast<bool>(static_cast<int>(across) & static_cast<int>(along) & static_cast<int>(below) &
                           static_cast<int>(above));
}

// The region at a point: the block, its faces included, or the outside.
template <class G = DesktopGeometry>
inline RegionId RegionAt(const ScenePoint& q, G g = {}) {
  return InsidePhantom(q, g) ? kBlock : kOutside;
}

// The region a photon starts in: it enters the block through its entrance
// face, wherever the field puts it.
template <class G = DesktopGeometry>
inline RegionId EntryRegion(G = {}) {
  return kBlock;
}

// A geometry whose regions are all of one material known while compiling:
// its block's material is a constant of the type, not of each geometry.
template <class G>
concept OneMaterialGeometry = std::is_same_v<decltype(&G::BlockMaterial), const MaterialId*>;

// The material that fills a region other than the outside.
template <class G = DesktopGeometry>
inline MaterialId MaterialIn(RegionId region, G g = {}) {
  QUENTRA_EXPECT(region == kBlock);
  return g.BlockMaterial;
}

// How far a photon at `q` inside the block, flying along `d`, is from the
// block's faces: the nearest face ahead, the direction's components taken
// as a flight takes them. A flight no longer than this stays in the region
// it started in, which is what an object inside the block will need to ask.
template <class G = DesktopGeometry>
inline double DistanceToBoundary(const ScenePoint& q, const Direction& d, G g = {}) {
  const double u = d.SinTheta * d.CosPhi;
  const double v = d.SinTheta * d.SinPhi;
  const double w = d.CosTheta;
  double nearest = std::numeric_limits<double>::infinity();
  const auto face = [&nearest](double position, double step, double low, double high) {
    if (step > 0) nearest = std::fmin(nearest, (high - position) / step);
    if (step < 0) nearest = std::fmin(nearest, (low - position) / step);
  };
  face(q.X, u, -g.HalfWidth, g.HalfWidth);
  face(q.Y, v, -g.HalfHeight, g.HalfHeight);
  face(q.Z, w, 0.0, g.Depth);
  return nearest;
}

}  // namespace quentra
