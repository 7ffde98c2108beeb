/*
 * Holds the lagged Fibonacci generator to exact numbers, from its start table through single steps
 * and long runs to the seeds of separate streams. A step adds the table entries at RngPosA and
 * RngPosB modulo 16384, stores the sum at RngPosB, returns it divided by 16384.1 and moves both
 * positions down by one, from 1 back to 55. SetUp or SeedFrom comes before the draws, as they fill
 * the table and place the positions. Some tests then write table entries or positions directly to
 * reach an edge in one step.
 */
#include "physics_data/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quentra {
namespace {

LaggedFibonacciGenerator FreshGenerator() {
  LaggedFibonacciGenerator g;
  g.SetUp();
  return g;
}

TEST(Rng, SetUpGivesTheFixedStartTable) {
  const LaggedFibonacciGenerator g = FreshGenerator();
  // Each entry is twice the one before modulo 16384: 15132 doubles to 30264, which leaves 13880.
  // Doubling the last, 8192, gives 16384, that is 0, so the entries from 15 on are zero.
  const std::array<std::int32_t, 14> head = {3783, 7566, 15132, 13880, 11376, 6368,  12736,
                                             9088, 1792, 3584,  7168,  14336, 12288, 8192};
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(g.RngTable[i], head[i - 1]) << "element " << i;
  for (int i = 15; i <= 55; ++i) EXPECT_EQ(g.RngTable[i], 0) << "element " << i;
  EXPECT_EQ(g.RngPosA, 24);
  EXPECT_EQ(g.RngPosB, 55);
  EXPECT_EQ(g.RngModulus, 16384);
}

TEST(Rng, FirstThirtyStepsFromSetUp) {
  LaggedFibonacciGenerator g = FreshGenerator();
  // Steps 1..10 add two zeros; 11..24 copy the start table back in reverse;
  // 25..30 meet zeros again.
  const std::array<std::int32_t, 14> copied = {8192,  12288, 14336, 7168,  3584,  1792, 9088,
                                               12736, 6368,  11376, 13880, 15132, 7566, 3783};
  for (int step = 1; step <= 30; ++step) {
    // Taken before the draw, because the step moves RngPosB on after writing there.
    const int written = g.RngPosB;
    const double r = g.NextRandom();
    // Step 11 is the first to read a nonzero entry: RngPosA has come down from 24 to 14, where
    // 8192 stands, and the entry at 45 is still 0.
    const std::int32_t expected = (step >= 11 && step <= 24) ? copied[step - 11] : 0;
    EXPECT_EQ(g.RngTable[written], expected) << "step " << step;
    EXPECT_EQ(r, expected / 16384.1) << "step " << step;
    if (step == 1) {
      EXPECT_EQ(g.RngPosA, 23);
      EXPECT_EQ(g.RngPosB, 54);
    }
    if (step == 11) {
      EXPECT_EQ(written, 45);
      EXPECT_NEAR(r, 0.499997, 1e-6);
    }
  }
}

TEST(Rng, LongRunsFromSetUp) {
  struct Case {
    int Steps;
    std::int32_t LastStored;
    int PosA;
    int PosB;
  };
  // The positions repeat every 55 steps: 1000 leaves 10, so they end at 24 - 10 = 14 and 55 - 10 =
  // 45. 6959 leaves 29, which takes RngPosA past 1 and round to 50. That is also the warm-up count
  // for 59 and 59.
  for (const Case c : {Case{1000, 171, 14, 45}, Case{6959, 963, 50, 26}}) {
    SCOPED_TRACE(c.Steps);
    LaggedFibonacciGenerator g = FreshGenerator();
    double r = -1.0;
    for (int i = 0; i < c.Steps; ++i) r = g.NextRandom();
    EXPECT_EQ(r, c.LastStored / 16384.1);
    EXPECT_EQ(g.RngPosA, c.PosA);
    EXPECT_EQ(g.RngPosB, c.PosB);
  }
  LaggedFibonacciGenerator g = FreshGenerator();
  double r = 0.0;
  for (int i = 0; i < 1000; ++i) r = g.NextRandom();
  EXPECT_NEAR(r, 0.0104369, 1e-7);
}

TEST(Rng, PositionsWrapFromOneToFiftyFive) {
  LaggedFibonacciGenerator g = FreshGenerator();
  // Set by hand so that one position wraps while the other does not; each must wrap by itself.
  g.RngPosA = 1;
  g.RngPosB = 30;
  g.NextRandom();
  EXPECT_EQ(g.RngPosA, 55);
  EXPECT_EQ(g.RngPosB, 29);

  g.RngPosA = 30;
  g.RngPosB = 1;
  g.NextRandom();
  EXPECT_EQ(g.RngPosA, 29);
  EXPECT_EQ(g.RngPosB, 55);

  LaggedFibonacciGenerator h = FreshGenerator();
  for (int i = 0; i < 5000; ++i) {
    h.NextRandom();
    ASSERT_GE(h.RngPosA, 1) << "after step " << i + 1;
    ASSERT_LE(h.RngPosA, 55) << "after step " << i + 1;
    ASSERT_GE(h.RngPosB, 1) << "after step " << i + 1;
    ASSERT_LE(h.RngPosB, 55) << "after step " << i + 1;
  }
}

TEST(Rng, ResultsStayInHalfOpenUnitInterval) {
  // The largest value the table can hold must still come out below 1.
  LaggedFibonacciGenerator g = FreshGenerator();
  g.RngTable[g.RngPosA] = 16383;
  g.RngTable[g.RngPosB] = 0;
  const double top = g.NextRandom();
  EXPECT_LT(top, 1.0);
  EXPECT_EQ(top, 16383 / 16384.1);

  // The sum wraps: 16383 + 1 is 0, an exact zero.
  g.RngTable[g.RngPosA] = 16383;
  g.RngTable[g.RngPosB] = 1;
  EXPECT_EQ(g.NextRandom(), 0.0);

  LaggedFibonacciGenerator h = FreshGenerator();
  for (int i = 0; i < 20000; ++i) {
    const double r = h.NextRandom();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST(Rng, WarmUpCountIsMinutesTimesHundredPlusSecondsPlusThousand) {
  EXPECT_EQ(LaggedFibonacciGenerator::WarmUpCount(0, 0), 1000);
  EXPECT_EQ(LaggedFibonacciGenerator::WarmUpCount(59, 59), 6959);
  // A minute counts 100, not 60: 3400 + 56 + 1000.
  EXPECT_EQ(LaggedFibonacciGenerator::WarmUpCount(34, 56), 4456);
}

}  // namespace
}  // namespace quentra

namespace quentra {
namespace {

TEST(RngSeeding, SeedsGiveFullPeriodTablesAndDistinctStreams) {
  for (std::uint64_t seed : {0ull, 1ull, 42ull, 18446744073709551615ull}) {
    LaggedFibonacciGenerator g;
    g.SeedFrom(seed);
    bool odd = false;
    for (int i = 1; i <= 55; ++i) {
      EXPECT_GE(g.RngTable[i], 0);
      EXPECT_LT(g.RngTable[i], 16384);
      // One odd entry is needed for the full period: sums of even entries stay even, so the lowest
      // bit would be 0 for ever.
      odd = odd || (g.RngTable[i] & 1);
    }
    EXPECT_TRUE(odd) << seed;
    EXPECT_EQ(g.RngPosA, 24);
    EXPECT_EQ(g.RngPosB, 55);
  }
  LaggedFibonacciGenerator a, b;
  a.SeedFrom(1);
  b.SeedFrom(2);
  EXPECT_NE(a.RngTable, b.RngTable);
  // Different seeds are not the same sequence entered at another step.
  std::vector<double> first;
  for (int i = 0; i < 2000; ++i) first.push_back(a.NextRandom());
  int matches = 0;
  // Compares the two streams step by step. Unrelated values out of 16384 would agree in about 2000
  // / 16384 = 0.12 places, so fewer than 10 is a loose bound.
  for (int i = 0; i < 2000; ++i) matches += b.NextRandom() == first[i];
  EXPECT_LT(matches, 10);

  // Index 0 gives the seed back unchanged; only later indexes are mixed.
  EXPECT_EQ(LaggedFibonacciGenerator::StreamSeed(99, 0), 99u);
  EXPECT_NE(LaggedFibonacciGenerator::StreamSeed(99, 1), LaggedFibonacciGenerator::StreamSeed(99, 2));
  EXPECT_NE(LaggedFibonacciGenerator::StreamSeed(99, 1), LaggedFibonacciGenerator::StreamSeed(98, 1));
}

// A stream's seed is the index-th output of SplitMix64 from seed ^ C, worked
// out directly: it must be what stepping there one output at a time gives
// (the seeds of every split run rest on it), and a far stream is at hand.
TEST(LaggedFibonacciGenerator, StreamSeedIsTheIndexthSplitMixOutput) {
  // The reference for index 1 and up; for index 0 it would give 0, not the seed, so that index is
  // left out below.
  auto stepped = [](std::uint64_t seed, unsigned index) {
    std::uint64_t state = seed ^ 0x5851F42D4C957F2Dull, value = 0;
    for (unsigned i = 0; i < index; ++i) {
      // The state grows by the same constant each time, modulo 2^64, so the index-th state can be
      // had with one multiplication instead of a loop.
      std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      value = z ^ (z >> 31);
    }
    return value;
  };
  for (const std::uint64_t seed : {0ull, 1ull, 99ull, 0xFFFFFFFFFFFFFFFFull})
    for (const unsigned index : {1u, 2u, 3u, 8u, 1000u, 65537u})
      EXPECT_EQ(LaggedFibonacciGenerator::StreamSeed(seed, index), stepped(seed, index)) << seed << " " << index;
  // Stepping this far would take over four billion rounds, so here only two neighbouring streams
  // are compared.
  EXPECT_NE(LaggedFibonacciGenerator::StreamSeed(1, 4294967295u), LaggedFibonacciGenerator::StreamSeed(1, 4294967294u));
}

}  // namespace
}  // namespace quentra
