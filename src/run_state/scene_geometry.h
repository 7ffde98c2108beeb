#pragma once
// The scene, in centimetres, shared by the transport, the track drawing, the
// stereo view and the headless tool. z runs along the beam, 0 at the
// phantom's entrance surface and drawn downwards; x across the beam, drawn
// left to right; y across the beam, towards the viewer.
#include "physics_data/material_registry.h"

namespace quentra {

struct ScenePoint {
  double X, Y, Z;
};

// The focus lies on the beam axis at (0, 0, -80).
inline constexpr double kFocusSurfaceDistance = 80.0;
inline constexpr double kFocusZ = -kFocusSurfaceDistance;
// 6400, the square written out for the direction from the focus.
inline constexpr double kFocusSurfaceDistanceSquared = kFocusSurfaceDistance * kFocusSurfaceDistance;
static_assert(kFocusSurfaceDistanceSquared == 6400.0);

// Entry points spread over the field, kFieldSize by kFieldSize at z = 0.
inline constexpr double kFieldSize = 20.0;

// The phantom: -15 <= x, y <= 15, 0 <= z <= 20, the same depth in every
// batch.
inline constexpr double kPhantomHalfWidth = 15.0;
inline constexpr double kPhantomDepth = 20.0;

// The geometry of a headless run, the desktop program's by default: the
// field at the entrance face (z = 0), the focus on the axis at
// -FocusSurfaceDistance, the phantom -width/2 <= x <= width/2,
// -height/2 <= y <= height/2, 0 <= z <= thickness. The window always runs
// the default, from the constants above.
struct Geometry {
  double FieldWidth = kFieldSize;   // along x, cm
  double FieldHeight = kFieldSize;  // along y, cm
  double FocusSurfaceDistance = kFocusSurfaceDistance;
  double PhantomWidth = 2 * kPhantomHalfWidth;
  double PhantomHeight = 2 * kPhantomHalfWidth;
  double Thickness = kPhantomDepth;
  bool operator==(const Geometry&) const = default;
};

// The geometry as the batch reads it, in two forms with the same members
// and the same arithmetic: the desktop program's, whose members are
// constants the compiler folds into the batch, and a run's, read at run
// time. The default Geometry gives the very same doubles in both (the
// halves of 30 and the square of 80 are exact). The block is of soft
// tissue in both; a run's may be given another registered material.
struct DesktopGeometry {
  static constexpr double FieldWidth = kFieldSize;
  static constexpr double FieldHeight = kFieldSize;
  static constexpr double FocusDistance = kFocusSurfaceDistance;
  static constexpr double FocusDistanceSquared = kFocusSurfaceDistanceSquared;
  static constexpr double HalfWidth = kPhantomHalfWidth;
  static constexpr double HalfHeight = kPhantomHalfWidth;
  static constexpr double Depth = kPhantomDepth;
  static constexpr MaterialId BlockMaterial = kSoftTissue;
};

struct RunGeometry {
  explicit RunGeometry(const Geometry& g)
      : FieldWidth(g.FieldWidth),
        FieldHeight(g.FieldHeight),
        FocusDistance(g.FocusSurfaceDistance),
        FocusDistanceSquared(g.FocusSurfaceDistance * g.FocusSurfaceDistance),
        HalfWidth(0.5 * g.PhantomWidth),
        HalfHeight(0.5 * g.PhantomHeight),
        Depth(g.Thickness) {}
  double FieldWidth, FieldHeight, FocusDistance, FocusDistanceSquared, HalfWidth, HalfHeight, Depth;
  MaterialId BlockMaterial = kSoftTissue;
};

// The beam axis as drawn, from 5 cm above the entrance to 5 cm below the exit.
inline constexpr double kAxisTop = -5.0;
inline constexpr double kAxisBottom = 25.0;

// Drawing box for exit lines: the last line of a leaving photon runs on in
// the x-z plane until it meets x = +-25, z = -20 or z = 30.
inline constexpr double kExitBoxHalfWidth = 25.0;
inline constexpr double kExitBoxTop = -20.0;
inline constexpr double kExitBoxBottom = 30.0;

// The eye points of the stereo pair, (+-5, 100, 0).
inline constexpr double kEyeOffset = 5.0;
inline constexpr double kViewDistance = 100.0;

}  // namespace quentra
