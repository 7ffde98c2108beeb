// The always-on check of input: one message form, in every build.
#include "numerics/input_error.h"

#include <gtest/gtest.h>

#include <string>

namespace quentra {
namespace {

TEST(CheckInput, HoldingCheckBuildsNoMessage) {
  int built = 0;
  auto text = [&built](const char* s) {
    ++built;
    return std::string(s);
  };
  QUENTRA_CHECK_INPUT(built == 0, text("where"), text("why"));
  EXPECT_EQ(built, 0);
}

// Checked in release builds too, as "where: why", and caught as the one
// InputError whatever kind a caller throws.
TEST(CheckInput, FailingCheckThrowsWhereAndWhy) {
  try {
    QUENTRA_CHECK_INPUT(2 < 1, "--picture out.png", std::string("the picture could not be encoded"));
    FAIL() << "no InputError";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "--picture out.png: the picture could not be encoded");
  }
  EXPECT_THROW(throw ArgumentError("--threads wants a whole number"), InputError);
}

}  // namespace
}  // namespace quentra
