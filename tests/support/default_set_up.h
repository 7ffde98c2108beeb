#pragma once
// The default spectrum's set-up, loaded and ready to run, as Load and a
// Start leave it but without a window: for tests of the batches over it,
// from the run set-up up.
#include <gtest/gtest.h>

#include "run_setup/run_setup.h"
#include "tests/support/rig.h"

namespace quentra::test {

struct DefaultSetUp {
  DefaultSetUp() : Bench("00:00:00") {
    Bench.S.View.PacingEnabled = false;
    LoadWithoutWindow(Bench.S);
    EXPECT_FALSE(TakeOverSpectrum(Bench.S.SetUp, DefaultTubeReadings()).Refusal);
    Bench.S.SpectrumReady = 1;
  }
  Rig Bench;
  const PhysicsSetUp& setup() const { return Bench.S.SetUp; }
};

}  // namespace quentra::test
