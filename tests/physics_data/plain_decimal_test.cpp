// Plain decimal numbers, as the data files and the headless tool's --energy
// write them: what is a number, what is not, and the shifted point.
#include "physics_data/plain_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quentra {
namespace {

TEST(PlainDecimal, Numbers) {
  const struct {
    const char* Text;
    double Value;
  } cases[] = {
      {"1.5", 1.5},
      {"0.05", 0.05},
      {"1.5E-2", 0.015},
      {"1.5e-2", 0.015},
      {"+2", 2},
      {"-2.25", -2.25},
      {".5", 0.5},
      {"5.", 5},
      {"-.5", -0.5},
      {"1e+3", 1000},
      {"007", 7},
      {"1e0005", 1e5},
      {"0e-100001", 0},
      {"0e999999999999999999999", 0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto value = ParsePlainDecimal(c.Text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.Value);
  }
  const auto minusZero = ParsePlainDecimal("-0");
  ASSERT_TRUE(minusZero.has_value());
  EXPECT_TRUE(*minusZero == 0 && std::signbit(*minusZero));
}

TEST(PlainDecimal, NotNumbers) {
  for (const char* text : {"",      "+",        "-",     ".",     "+.",    "e5",     ".e5",     "1e",     "1e+", "1E-",
                           "1.2.3", "1e5.0",    "1e5e5", "+-1",   "--1",   " 1",     "1 ",      "1,5",    "inf", "-inf",
                           "nan",   "infinity", "0x10",  "1_000", "1e400", "-1e400", "1.8e308", "1e-400", "١"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParsePlainDecimal(text).has_value());
  }
}

// The shift moves the point in the text, before rounding: MeV read as keV
// give the double nearest the keV value, which multiplying by 1000 misses.
TEST(PlainDecimal, ShiftedPoint) {
  EXPECT_EQ(*ParsePlainDecimal("0.05", 3), 50.0);
  EXPECT_EQ(*ParsePlainDecimal("1.5e-3", 3), 1.5);
  EXPECT_EQ(*ParsePlainDecimal("-.0155", 3), -15.5);
  EXPECT_EQ(*ParsePlainDecimal("0.001", -3), 1e-6);
  const double mev = 0.0069525;
  ASSERT_NE(mev * 1000, 6.9525);
  EXPECT_EQ(*ParsePlainDecimal("0.0069525", 3), 6.9525);
  EXPECT_FALSE(ParsePlainDecimal("1e306", 3).has_value());
}

}  // namespace
}  // namespace quentra
