// The portable functions stay within one ulp of the C library over the
// ranges the simulation uses, and handle the ends of their domains.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "numerics/portable_math.h"

namespace quentra::math {
namespace {

// Doubles of one sign keep their order when their bits are read as integers, and neighbours differ
// by 1, so the difference counts the steps between them: 1.0 and the next double above it give 1.
long long UlpDistance(double a, double b) {
  // Needed before the bits are read: +0 and -0 are equal but differ in the sign bit.
  if (a == b) return 0;
  long long ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  // Across zero the difference of the patterns is no step count and could overflow, so the largest
  // value stands in and fails any bound.
  if ((ia < 0) != (ib < 0)) return std::numeric_limits<long long>::max();
  return std::llabs(ia - ib);
}

TEST(PortableMath, WithinOneUlpOfTheCLibrary) {
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(0, 1);
  struct Function {
    const char* Name;
    double (*Ours)(double);
    double (*Reference)(double);
    // Turns two draws from [0, 1) into an argument. Log spreads its arguments over magnitudes: u =
    // 0.5, v = 0.75 gives 0.5 * 10^10.
    double (*Argument)(double u, double v);
  } functions[] = {
      {"Exp", Exp, [](double x) { return std::exp(x); }, [](double a, double) { return (2 * a - 1) * 740; }},
      {"Log", Log, [](double x) { return std::log(x); },
       [](double a, double b) { return a * std::pow(10.0, b * 40 - 20); }},
      {"Sin", Sin, [](double x) { return std::sin(x); }, [](double a, double) { return (2 * a - 1) * 20; }},
      {"Cos", Cos, [](double x) { return std::cos(x); }, [](double a, double) { return (2 * a - 1) * 20; }},
      {"Atan", Atan, [](double x) { return std::atan(x); },
       [](double a, double b) { return (2 * a - 1) * std::pow(10.0, b * 8 - 4); }},
  };
  // All functions draw from one generator, so changing the order or the count shifts the arguments
  // of those that follow.
  for (const Function& f : functions) {
    long long worst = 0;
    double worstAt = 0;
    for (int i = 0; i < 400000; ++i) {
      const double x = f.Argument(u(g), u(g));
      const long long d = UlpDistance(f.Ours(x), f.Reference(x));
      if (d > worst) {
        worst = d;
        worstAt = x;
      }
    }
    EXPECT_LE(worst, 1) << f.Name << " at " << worstAt;
  }
}

TEST(PortableMath, ExactValuesAndDomainEnds) {
  EXPECT_EQ(Exp(0), 1.0);
  EXPECT_EQ(Log(1), 0.0);
  EXPECT_EQ(Sin(0), 0.0);
  EXPECT_EQ(Cos(0), 1.0);
  EXPECT_EQ(Atan(0), 0.0);
  EXPECT_EQ(Exp(-800), 0.0);
  EXPECT_EQ(Exp(710), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Log(0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Log(-1)));
  EXPECT_EQ(Atan(std::numeric_limits<double>::infinity()), std::atan(std::numeric_limits<double>::infinity()));
  // About 4e-322, some 85 times the smallest subnormal, so one ulp here is over 1 % of the value.
  EXPECT_LE(UlpDistance(Exp(-740), std::exp(-740)), 1);      // subnormal result
  EXPECT_LE(UlpDistance(Log(1e-310), std::log(1e-310)), 1);  // subnormal argument
  EXPECT_LE(UlpDistance(Tan(12 * 3.141592 / 180), std::tan(12 * 3.141592 / 180)), 1);
}

}  // namespace
}  // namespace quentra::math

namespace quentra::math {
namespace {

TEST(PortableMath, SinCosGivesTheBitsOfSinAndCos) {
  std::mt19937_64 g(11);
  std::uniform_real_distribution<double> u(-7, 7);
  for (int i = 0; i < 200000; ++i) {
    // The first four arguments are fixed and draw nothing from the generator.
    const double x = i < 4 ? std::array<double, 4>{0.0, 0.7853981633974483, 3.141592, 6.283184}[i] : u(g);
    double s, c;
    SinCos(x, s, c);
    // Compared without tolerance; the first mismatch ends the test.
    ASSERT_EQ(s, Sin(x)) << x;
    ASSERT_EQ(c, Cos(x)) << x;
  }
}

}  // namespace
}  // namespace quentra::math
