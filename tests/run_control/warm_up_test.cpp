// The generator's warm-up when a run state is set up.
#include <gtest/gtest.h>

#include "run_control/run_control.h"
#include "tests/support/rig.h"

namespace quentra {
namespace {

TEST(Rng, InitSimulationWarmsUpFromTheClock) {
  test::Rig r("12:00:00");
  InitSimulation(r.S);
  EXPECT_EQ(r.S.Generator.RandomDraws[1], 171 / 16384.1);
  EXPECT_EQ(r.S.Generator.Rng.RngPosA, 14);
  EXPECT_EQ(r.S.Generator.Rng.RngPosB, 45);
}

}  // namespace
}  // namespace quentra
