// The debug-build precondition: checked and fatal without NDEBUG, neither
// evaluated nor paid for with it.
#include "numerics/expect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

// Each operand once in a debug build (the message prints the values it
// compared, not a second reading), never with NDEBUG.
TEST(Expect, ComparisonEvaluatesEachOperandOnceOnlyInDebugBuilds) {
  int left = 0, right = 10;
  QUENTRA_EXPECT_LT(++left, ++right);
  QUENTRA_EXPECT_EQ(left++, right - 10);
#ifdef NDEBUG
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 10);
#else
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 11);
#endif
}

template <class A, class B>
std::string Line(const char* comparison, const A& a, const B& b) {
  char line[512];
  detail::ExpectComparisonLine(line, sizeof line, comparison, a, b, "f.cpp", 7);
  return line;
}

// Both operands as exactly as they read back, whatever their type.
TEST(Expect, ComparisonLineShowsBothOperands) {
  const struct {
    std::string Line, Expected;
  } cases[] = {
      {Line("n == m", 3, 4), "f.cpp:7: precondition failed: n == m (3 vs 4)"},
      {Line("x < y", 0.1, -2.5f), "f.cpp:7: precondition failed: x < y (0.10000000000000001 vs -2.5)"},
      {Line("i >= k", INT64_MIN, UINT64_MAX),
       "f.cpp:7: precondition failed: i >= k (-9223372036854775808 vs 18446744073709551615)"},
      {Line("a != b", true, false), "f.cpp:7: precondition failed: a != b (true vs false)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Line, c.Expected);
}

#ifndef NDEBUG
TEST(ExpectDeathTest, FalseConditionAbortsNamingItAndWhere) {
  const int energy = 4;
  EXPECT_DEATH(QUENTRA_EXPECT(energy >= 5), "expect_test.cpp:[0-9]+: precondition failed: energy >= 5");
}

TEST(ExpectDeathTest, FalseComparisonAbortsWithBothOperands) {
  const int bins = 3, edges = 5;
  EXPECT_DEATH(QUENTRA_EXPECT_EQ(bins + 1, edges),
               "expect_test.cpp:[0-9]+: precondition failed: bins \\+ 1 == edges \\(4 vs 5\\)");
  const double mu = -0.5;
  EXPECT_DEATH(QUENTRA_EXPECT_GT(mu, 0.0), "precondition failed: mu > 0.0 \\(-0.5 vs 0\\)");
}
#endif

}  // namespace
}  // namespace quentra
