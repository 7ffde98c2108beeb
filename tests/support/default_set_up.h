#pragma once
// The default spectrum's set-up, loaded and ready to run: for tests of the
// batches over it, from the run control up.
#include <gtest/gtest.h>

#include "run_control/run_control.h"
#include "tests/support/rig.h"

namespace quentra::test {

struct DefaultSetUp {
  DefaultSetUp() : rig("00:00:00") {
    rig.s.View.PacingEnabled = false;
    Load(rig.s);
    EXPECT_TRUE(PrepareSpectrum(rig.s));
  }
  Rig rig;
  const PhysicsSetUp& setup() const { return rig.s.SetUp; }
};

}  // namespace quentra::test
