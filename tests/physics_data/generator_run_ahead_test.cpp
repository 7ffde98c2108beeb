#include "physics_data/generator_run_ahead.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

struct Start {
  std::string Name;
  LaggedFibonacciGenerator G;
};

// The fixed start table, a seeded one, and each after a warm-up that leaves
// the positions mid-table.
std::array<Start, 4> Starts() {
  std::array<Start, 4> s;
  s[0].Name = "set up";
  s[0].G.SetUp();
  s[1].Name = "set up, warmed up";
  s[1].G.SetUp();
  for (int i = 0; i < 2290; ++i) s[1].G.NextIndex();
  s[2].Name = "seeded";
  s[2].G.SeedFrom(12345);
  s[3].Name = "seeded, warmed up";
  s[3].G.SeedFrom(0xFFFFFFFFFFFFFFFFull);
  for (int i = 0; i < 37; ++i) s[3].G.NextIndex();
  return s;
}

void ExpectSameGenerator(const LaggedFibonacciGenerator& a, const LaggedFibonacciGenerator& b,
                         const std::string& where) {
  EXPECT_EQ(a.RngTable, b.RngTable) << where;
  EXPECT_EQ(a.RngPosA, b.RngPosA) << where;
  EXPECT_EQ(a.RngPosB, b.RngPosB) << where;
  EXPECT_EQ(a.RngModulus, b.RngModulus) << where;
}

// Every draw gives the generator's own step, in either form, the record
// keeps the latest numbers, and the generator handed back goes on as the
// one that took the steps itself: short of one lag, at the edges of a block
// and over several blocks.
TEST(GeneratorRunAhead, DrawsAndHandsBackTheGeneratorsOwnSteps) {
  const std::array<std::int64_t, 9> counts = {0, 1, 54, 55, 56, 1023, 1024, 1025, 5000};
  const auto values = std::make_unique<GeneratorValueTables>(test::ShippedTables());
  for (Start& start : Starts()) {
    ASSERT_TRUE(GeneratorRunAhead::Follows(start.G)) << start.Name;
    for (std::int64_t n : counts) {
      const std::string where = start.Name + ", " + std::to_string(n) + " draws";
      LaggedFibonacciGenerator plain = start.G;
      LaggedFibonacciGenerator ahead = start.G;
      std::array<double, 4> record{0, 0.25, 0.5, 0.75};
      std::array<double, 4> expectedRecord = record;
      {
        // Off the stack: the draws carry their block.
        auto draws = std::make_unique<RunAheadDraws>(ahead, record, *values, nullptr);
        for (std::int64_t i = 0; i < n; ++i) {
          const std::int32_t v = plain.NextIndex();
          const int slot = 1 + static_cast<int>(i % 3);
          expectedRecord[slot] = LaggedFibonacciGenerator::Value(v);
          if (i % 2 == 0) {
            ASSERT_EQ(draws->DrawIndex(slot), v) << where << ", draw " << i;
          } else {
            ASSERT_EQ(draws->Draw(slot), LaggedFibonacciGenerator::Value(v)) << where << ", draw " << i;
          }
        }
        // The generator itself is left alone while the draws run ahead.
        ExpectSameGenerator(ahead, start.G, where + ", during");
      }
      EXPECT_EQ(record, expectedRecord) << where;
      ExpectSameGenerator(ahead, plain, where);
      for (int i = 0; i < 100; ++i) ASSERT_EQ(ahead.NextIndex(), plain.NextIndex()) << where << ", after";
    }
  }
}

// The straight recurrence holds only for positions that the generator's own
// steps leave and entries below the modulus; any other state is not taken.
TEST(GeneratorRunAhead, FollowsOnlyStatesTheGeneratorsStepsLeave) {
  struct Case {
    const char* Name;
    std::int64_t PosA, PosB;
    std::int32_t Entry;  // written at position 7
    bool Follows;
  };
  const std::array<Case, 8> cases = {{
      {"the start", 24, 55, 3783, true},
      {"A wrapped below B", 55, 31, 0, true},
      {"one step before B wraps", 25, 1, 16383, true},
      {"A not 24 behind B", 1, 30, 0, false},
      {"A position 0", 0, 31, 0, false},
      {"B past the table", 25, 56, 0, false},
      {"an entry of the modulus", 24, 55, 16384, false},
      {"a negative entry", 24, 55, -1, false},
  }};
  for (const Case& c : cases) {
    LaggedFibonacciGenerator g;
    g.SetUp();
    g.RngPosA = c.PosA;
    g.RngPosB = c.PosB;
    g.RngTable[7] = c.Entry;
    EXPECT_EQ(GeneratorRunAhead::Follows(g), c.Follows) << c.Name;
  }
}

}  // namespace
}  // namespace quentra
