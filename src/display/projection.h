#pragma once
// The stereo perspective: a scene point (cm) seen from one of two eye points
// 10 cm apart, 100 cm in front of the phantom's mid-plane, level with its
// entrance surface.
#include <cmath>

#include "run_state/run_state.h"

namespace quentra {

enum class Picture { Left, Right };

struct PicturePoint {
  double X;
  double Y;
};

// Both coordinates are divided by the full distance from the eye, so that
// X / (100 S) and Y / (100 S) are direction cosines of the line of sight.
inline PicturePoint ProjectPoint(const RunView& view, double x, double y, double z, Picture picture) {
  const double e = picture == Picture::Left ? view.EyeOffset : -view.EyeOffset;
  const double scale = picture == Picture::Left ? view.ViewScaleLeft : view.ViewScaleRight;
  const double dx = x - e;
  const double dy = view.ViewDistance - y;
  const double d = std::sqrt(dx * dx + dy * dy + z * z);
  return {scale * 100 * dx / d, scale * 100 * z / d};
}

}  // namespace quentra
