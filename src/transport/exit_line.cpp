#include "transport/exit_line.h"

#include <algorithm>

namespace quentra {

std::optional<ScenePoint> ExitLineEnd(double x0, double y0, double z0, double x1, double /*y1*/, double z1,
                                      const Direction& d) {
  if (((d.SinTheta * d.CosPhi) * d.CosTheta) * d.SinPhi == 0) return std::nullopt;
  const double m = (z0 - z1) / (x0 - x1);
  const double b = z0 - m * x0;
  const double xTop = (kExitBoxTop - b) / m;
  const double xBottom = (kExitBoxBottom - b) / m;

  enum class Face { Plane, Side } face;
  double v;
  if (d.CosTheta <= 0 && d.CosPhi >= 0) {
    face = xTop <= kExitBoxHalfWidth ? Face::Plane : Face::Side;
    v = face == Face::Plane ? kExitBoxTop : kExitBoxHalfWidth;
  } else if (d.CosTheta <= 0 && d.CosPhi <= 0) {
    face = xTop >= -kExitBoxHalfWidth ? Face::Plane : Face::Side;
    v = face == Face::Plane ? kExitBoxTop : -kExitBoxHalfWidth;
  } else if (d.CosTheta >= 0 && d.CosPhi <= 0) {
    face = xBottom >= -kExitBoxHalfWidth ? Face::Plane : Face::Side;
    v = face == Face::Plane ? kExitBoxBottom : -kExitBoxHalfWidth;
  } else {
    face = xBottom <= kExitBoxHalfWidth ? Face::Plane : Face::Side;
    v = face == Face::Plane ? kExitBoxBottom : kExitBoxHalfWidth;
  }

  double xE, zE, t;
  if (face == Face::Plane) {
    zE = v;
    t = (zE - z0) / d.CosTheta;
    xE = x0 + (t * d.SinTheta) * d.CosPhi;
  } else {
    xE = v;
    t = (xE - x0) / (d.SinTheta * d.CosPhi);
    zE = z0 + t * d.CosTheta;
  }
  // Depth: the flight's own y at that distance, held within 25 cm of the
  // mid-plane like x. A flight towards the viewer would otherwise run up to
  // or past the eye points at y = 100, where the projection divides by a
  // distance near 0; held here, every end point stays at least 75 cm away.
  const double yE = std::clamp(y0 + (t * d.SinTheta) * d.SinPhi, -kExitBoxHalfWidth, kExitBoxHalfWidth);
  return ScenePoint{xE, yE, zE};
}

}  // namespace quentra
