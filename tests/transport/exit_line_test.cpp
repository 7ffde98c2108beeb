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
  const char* what;
  ScenePoint from;
  Direction d;
  ScenePoint end;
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
    SCOPED_TRACE(c.what);
    // The second point: 1 cm on along the flight.
    const ScenePoint& a = c.from;
    const double s = 1;
    const auto end = ExitLineEnd(a.x, a.y, a.z, a.x + s * c.d.sinTheta * c.d.cosPhi,
                                 a.y + s * c.d.sinTheta * c.d.sinPhi, a.z + s * c.d.cosTheta, c.d);
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(end->x, c.end.x, 1e-9);
    EXPECT_NEAR(end->y, c.end.y, 1e-9);
    EXPECT_NEAR(end->z, c.end.z, 1e-9);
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
    const auto end = ExitLineEnd(1, 2, 3, 1 + d.sinTheta * d.cosPhi, 2 + d.sinTheta * d.sinPhi, 3 + d.cosTheta, d);
    EXPECT_FALSE(end.has_value()) << d.sinTheta << " " << d.cosTheta << " " << d.sinPhi << " " << d.cosPhi;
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
  EXPECT_NEAR(end->z, 30, 1e-9);
  EXPECT_NEAR(end->x, 200 * sinT * cosP, 1e-9);
  EXPECT_EQ(end->y, 25);

  // The same away from the viewer is held at -25.
  const Direction away{sinT, cosT, -sinP, cosP};
  const auto back = ExitLineEnd(0, -14, 10, sinT * cosP, -14 - sinT * sinP, 10 + cosT, away);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->y, -25);
}

}  // namespace
}  // namespace quentra
