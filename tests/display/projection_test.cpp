// The stereo perspective: worked points in both pictures and the mirror
// relation between the two eyes.
#include "display/projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "transport/exit_line.h"
#include "transport/interaction_physics.h"

namespace quentra {
namespace {

// Both pictures share one scale, sqrt(15^2 + 100^2) = 101.12, so the mirror test can compare the
// two eyes directly; unequal scales would stretch one picture against the other.
RunState ViewState() {
  RunState s;
  s.View.EyeOffset = 5;
  s.View.ViewDistance = 100;
  s.View.ViewScaleLeft = s.View.ViewScaleRight = std::sqrt(15.0 * 15 + 100 * 100);
  return s;
}

TEST(ProjectPoint, WorkedPoints) {
  struct Case {
    const char* What;
    double X, Y, Z;
    double LeftX, LeftY, RightX, RightY;
  };
  // The left figures follow 100 * scale * (x - 5) / r and 100 * scale * z / r, with r the distance
  // from (5, 100, 0); for the right picture the offset of 5 changes sign. For (15, 15, 20) on the
  // left, r = sqrt(10^2 + 85^2 + 20^2) = 87.89, which gives 1150.5 and, with z = 20, twice that.
  const Case cases[] = {
      {"focus", 0, 0, -80, -394.50, -6312.03, 394.50, -6312.03},
      {"entrance centre", 0, 0, 0, -504.96, 0, 504.96, 0},
      {"near bottom right", 15, 15, 20, 1150.49, 2300.98, 2257.56, 2257.56},
      {"far bottom right", 15, -15, 20, 863.13, 1726.26, 1707.69, 1707.69},
      {"near top left", -15, 15, 0, -2316.02, 0, -1181.48, 0},
      {"far top left", -15, -15, 0, -1732.58, 0, -875.99, 0},
  };
  const RunState s = ViewState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const PicturePoint l = ProjectPoint(s.View, c.X, c.Y, c.Z, Picture::Left);
    const PicturePoint r = ProjectPoint(s.View, c.X, c.Y, c.Z, Picture::Right);
    EXPECT_NEAR(l.X, c.LeftX, 0.01);
    EXPECT_NEAR(l.Y, c.LeftY, 0.01);
    EXPECT_NEAR(r.X, c.RightX, 0.01);
    EXPECT_NEAR(r.Y, c.RightY, 0.01);
  }
}

TEST(ProjectPoint, EntrancePlaneAtHeightZeroAndEyesMirrored) {
  const RunState s = ViewState();
  // Both steps are exact in binary, so the loops do reach 25, and y stays well short of the eyes
  // at y = 100.
  for (double x = -25; x <= 25; x += 2.5)
    for (double y = -25; y <= 25; y += 5) {
      EXPECT_EQ(ProjectPoint(s.View, x, y, 0, Picture::Left).Y, 0.0);
      EXPECT_EQ(ProjectPoint(s.View, x, y, 0, Picture::Right).Y, 0.0);
      for (double z : {-80.0, -20.0, 7.5, 30.0}) {
        const PicturePoint right = ProjectPoint(s.View, x, y, z, Picture::Right);
        const PicturePoint mirrored = ProjectPoint(s.View, -x, y, z, Picture::Left);
        EXPECT_NEAR(right.X, -mirrored.X, 1e-9) << x << " " << y << " " << z;
        EXPECT_NEAR(right.Y, mirrored.Y, 1e-9) << x << " " << y << " " << z;
      }
    }
}

TEST(ProjectPoint, EachPictureUsesItsOwnScale) {
  RunState s = ViewState();
  const PicturePoint left = ProjectPoint(s.View, 15, 15, 20, Picture::Left);
  const PicturePoint right = ProjectPoint(s.View, 15, 15, 20, Picture::Right);
  // The projection is linear in the scale, so both right coordinates double, while the left
  // picture has unchanged inputs and must match exactly.
  s.View.ViewScaleRight *= 2;
  const PicturePoint wider = ProjectPoint(s.View, 15, 15, 20, Picture::Right);
  EXPECT_NEAR(wider.X, 2 * right.X, 1e-9);
  EXPECT_NEAR(wider.Y, 2 * right.Y, 1e-9);
  const PicturePoint same = ProjectPoint(s.View, 15, 15, 20, Picture::Left);
  EXPECT_EQ(same.X, left.X);
  EXPECT_EQ(same.Y, left.Y);
}

// The end of a flight towards the viewer, nearly level and nearly along +y,
// is held at y = 25 cm (unheld it would lie behind the eye points at
// y = 100), and so projects to finite points in both pictures.
TEST(ProjectPoint, HeldExitLineEndIsFiniteInBothPictures) {
  const double cosT = 0.1, sinT = std::sqrt(1 - cosT * cosT);
  const double cosP = 0.1, sinP = std::sqrt(1 - cosP * cosP);
  const Direction d{sinT, cosT, sinP, cosP};
  // The second point lies one unit along d from (0, 14, 10), about 0.0995 in x, 0.990 in y and 0.1
  // in z, so the line meets y = 25 after 11 / 0.990 = 11.1 cm.
  const auto end = ExitLineEnd(0, 14, 10, sinT * cosP, 14 + sinT * sinP, 10 + cosT, d);
  ASSERT_TRUE(end.has_value());
  const RunState s = ViewState();
  for (Picture pic : {Picture::Left, Picture::Right}) {
    const PicturePoint p = ProjectPoint(s.View, end->X, end->Y, end->Z, pic);
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
  }
}

}  // namespace
}  // namespace quentra
