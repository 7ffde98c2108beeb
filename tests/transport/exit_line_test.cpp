// Where the drawn last line of a leaving photon ends: on a plane or a side
// of the drawing box, held in y, or nowhere for flights without the four
// components.
#include "transport/exit_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "transport/interaction_physics.h"

namespace quentra {
namespace {

struct ExitCase {
  const char* What;
  ScenePoint From;
  Direction D;
  ScenePoint End;
};

TEST(ExitLineEnd, FourQuadrantsOnPlaneAndSide) {
  // sinTheta 0.6 with |cosPhi| 0.8 gives x-z slopes of +-1.667.
  const ExitCase cases[] = {
      {"up, +x: top plane", {0, 0, 10}, {0.6, -0.8, 0.6, 0.8}, {18, 13.5, -20}},
      {"up, +x: right side", {10, 0, 10}, {0.6, -0.8, 0.6, 0.8}, {25, 11.25, -15}},
      {"up, -x: top plane", {0, 0, 10}, {0.6, -0.8, 0.6, -0.8}, {-18, 13.5, -20}},
      {"up, -x: left side", {-10, 0, 10}, {0.6, -0.8, 0.6, -0.8}, {-25, 11.25, -15}},
      {"down, -x: bottom plane", {0, 0, 10}, {0.6, 0.8, 0.6, -0.8}, {-12, 9, 30}},
      {"down, -x: left side", {-15, 0, 10}, {0.6, 0.8, 0.6, -0.8}, {-25, 7.5, 26.0 + 2.0 / 3}},
      {"down, +x: bottom plane", {0, 0, 10}, {0.6, 0.8, 0.6, 0.8}, {12, 9, 30}},
      {"down, +x: right side", {15, 0, 10}, {0.6, 0.8, 0.6, 0.8}, {25, 7.5, 26.0 + 2.0 / 3}},
      {"away from the viewer", {0, 0, 10}, {0.6, 0.8, -0.6, 0.8}, {12, -9, 30}},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The second point: 1 cm on along the flight.
    const ScenePoint& a = c.From;
    const double s = 1;
    const auto end = ExitLineEnd(a.X, a.Y, a.Z, a.X + s * c.D.SinTheta * c.D.CosPhi,
                                 a.Y + s * c.D.SinTheta * c.D.SinPhi, a.Z + s * c.D.CosTheta, c.D);
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(end->X, c.End.X, 1e-9);
    EXPECT_NEAR(end->Y, c.End.Y, 1e-9);
    EXPECT_NEAR(end->Z, c.End.Z, 1e-9);
  }
}

TEST(ExitLineEnd, NothingWithoutFourNonzeroComponents) {
  const Direction flat[] = {
      {0.6, 0.8, 1, 0},  // cosPhi 0
      {1, 0, 0.6, 0.8},  // cosTheta 0
      {0.6, 0.8, 0, 1},  // sinPhi 0
      {0, 1, 0, 1},      // along the beam
  };
  for (const Direction& d : flat) {
    const auto end = ExitLineEnd(1, 2, 3, 1 + d.SinTheta * d.CosPhi, 2 + d.SinTheta * d.SinPhi, 3 + d.CosTheta, d);
    EXPECT_FALSE(end.has_value()) << d.SinTheta << " " << d.CosTheta << " " << d.SinPhi << " " << d.CosPhi;
  }
}

TEST(ExitLineEnd, FlightTowardsTheViewerIsHeldAtTwentyFiveCm) {
  // Nearly level and nearly along +y: unheld, y would reach about 212 cm,
  // behind the eye points at y = 100.
  const double cosT = 0.1, sinT = std::sqrt(1 - cosT * cosT);
  const double cosP = 0.1, sinP = std::sqrt(1 - cosP * cosP);
  const Direction d{sinT, cosT, sinP, cosP};
  const auto end = ExitLineEnd(0, 14, 10, sinT * cosP, 14 + sinT * sinP, 10 + cosT, d);
  ASSERT_TRUE(end.has_value());
  EXPECT_NEAR(end->Z, 30, 1e-9);
  EXPECT_NEAR(end->X, 200 * sinT * cosP, 1e-9);
  EXPECT_EQ(end->Y, 25);

  // The same away from the viewer is held at -25.
  const Direction away{sinT, cosT, -sinP, cosP};
  const auto back = ExitLineEnd(0, -14, 10, sinT * cosP, -14 - sinT * sinP, 10 + cosT, away);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Y, -25);
}

}  // namespace
}  // namespace quentra
