// The generator's warm-up when a run state is set up.
#include <gtest/gtest.h>

#include "run_control/run_control.h"
#include "tests/support/rig.h"

namespace quentra {
namespace {

TEST(Rng, InitSimulationWarmsUpFromTheClock) {
  test::Rig r("12:00:00");
  InitSimulation(r.s);
  EXPECT_EQ(r.s.RandomDraws[1], 171 / 16384.1);
  EXPECT_EQ(r.s.Rng.RngPosA, 14);
  EXPECT_EQ(r.s.Rng.RngPosB, 45);
  EXPECT_EQ(r.s.Pi, 3.141592);
}

}  // namespace
}  // namespace quentra
