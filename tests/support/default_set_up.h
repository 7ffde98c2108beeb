#pragma once
// The default spectrum's set-up, loaded and ready to run, as Load and a
// Start leave it but without a window: for tests of the batches over it,
// from the run set-up up.
#include <gtest/gtest.h>

#include "run_setup/run_setup.h"
#include "tests/support/rig.h"

namespace quentra::test {

struct DefaultSetUp {
  DefaultSetUp() : rig("00:00:00") {
    rig.s.View.PacingEnabled = false;
    LoadWithoutWindow(rig.s);
    EXPECT_FALSE(TakeOverSpectrum(rig.s.SetUp, DefaultTubeReadings()).refusal);
    rig.s.SpectrumReady = 1;
  }
  Rig rig;
  const PhysicsSetUp& setup() const { return rig.s.SetUp; }
};

}  // namespace quentra::test
