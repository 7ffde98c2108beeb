// The debug-build precondition: checked and fatal without NDEBUG, neither
// evaluated nor paid for with it.
#include "numerics/expect.h"

#include <gtest/gtest.h>

namespace quentra {
namespace {

TEST(Expect, EvaluatedOnlyInDebugBuilds) {
  int evaluations = 0;
  QUENTRA_EXPECT(++evaluations > 0);
#ifdef NDEBUG
  EXPECT_EQ(evaluations, 0);
#else
  EXPECT_EQ(evaluations, 1);
#endif
}

#ifndef NDEBUG
TEST(ExpectDeathTest, FalseConditionAbortsNamingItAndWhere) {
  const int energy = 4;
  EXPECT_DEATH(QUENTRA_EXPECT(energy >= 5), "expect_test.cpp:[0-9]+: precondition failed: energy >= 5");
}
#endif

}  // namespace
}  // namespace quentra
