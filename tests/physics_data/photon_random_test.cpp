// The fine generator: Random123's Philox4x32-10 as its authors publish it,
// each photon's numbers its own, 53 bits, never 0 where a logarithm needs it.
#include "physics_data/photon_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quentra {
namespace {

// Known answers of Philox4x32-10 from the library's own test vectors.
TEST(PhotonRandom, BlocksAreTheLibrarysKnownAnswers) {
  struct Case {
    PhotonRandom::Philox::ctr_type Counter;
    PhotonRandom::Philox::key_type Key;
    PhotonRandom::Philox::ctr_type Expected;
  };
  const Case cases[] = {
      {{{0, 0, 0, 0}}, {{0, 0}}, {{0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}}},
      {{{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}},
       {{0xffffffff, 0xffffffff}},
       {{0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}}},
      {{{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344}},
       {{0xa4093822, 0x299f31d0}},
       {{0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PhotonRandom::Block(c.Counter, c.Key), c.Expected);
}

// The numbers are the blocks' words in order, high word first, at 53 bits,
// block after block; a copy goes on with the same ones.
TEST(PhotonRandom, NumbersAreTheBlocksOfTheSeedAndPhoton) {
  const std::uint64_t seed = 0x299f31d0a4093822, photon = 0x85a308d3243f6a88;
  PhotonRandom g(seed, photon);
  std::vector<double> expected;
  for (std::uint32_t n = 0; n < 6; ++n) {
    const auto block = PhotonRandom::Block({{0x243f6a88, 0x85a308d3, n, 0}}, {{0xa4093822, 0x299f31d0}});
    for (int w = 0; w < 4; w += 2) {
      const std::uint64_t word = (std::uint64_t{block[w]} << 32) | block[w + 1];
      expected.push_back(std::ldexp(static_cast<double>(word >> 11), -53));
    }
  }
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(g.NextRandom(), expected[i]) << "number " << i;
  PhotonRandom copy = g;
  for (std::size_t i = 5; i < expected.size(); ++i) {
    EXPECT_EQ(g.NextRandom(), expected[i]) << "number " << i;
    EXPECT_EQ(copy.NextRandom(), expected[i]) << "copy, number " << i;
  }
}

// A photon's numbers depend on the seed and its index alone: drawn again, or
// after other photons, they are the same; another photon's or seed's differ.
TEST(PhotonRandom, EachPhotonHasItsOwnNumbers) {
  auto draws = [](std::uint64_t seed, std::uint64_t photon) {
    PhotonRandom g(seed, photon);
    std::vector<double> v(7);
    for (double& x : v) x = g.NextRandom();
    return v;
  };
  EXPECT_EQ(draws(1, 5), draws(1, 5));
  EXPECT_NE(draws(1, 5), draws(1, 6));
  EXPECT_NE(draws(1, 5), draws(2, 5));
  // Photon indices beyond 32 bits and the largest seed are their own.
  EXPECT_NE(draws(1, 5), draws(1, 5 + (std::uint64_t{1} << 32)));
  EXPECT_NE(draws(UINT64_MAX, 0), draws(UINT64_MAX >> 1, 0));
}

// Over many numbers: every one in [0, 1) on the 2^-53 grid, the positive
// ones in (0, 1], the low bits used, and the mean and the spread of a
// uniform number within five standard errors (fixed seed: no flake).
TEST(PhotonRandom, NumbersAreFineUniformAndThePositiveOnesNeverZero) {
  PhotonRandom g(12345, 0), h(12345, 0);
  constexpr int kDraws = 1 << 20;
  double sum = 0, sumSquares = 0;
  bool lowBitSeen = false;
  for (int i = 0; i < kDraws; ++i) {
    const double u = g.NextRandom();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    const double scaled = std::ldexp(u, 53);
    ASSERT_EQ(scaled, std::floor(scaled));
    lowBitSeen = lowBitSeen || std::fmod(scaled, 2.0) == 1.0;
    const double p = h.NextPositive();
    ASSERT_GT(p, 0.0);
    ASSERT_LE(p, 1.0);
    ASSERT_EQ(p, 1.0 - u);
    sum += u;
    sumSquares += u * u;
  }
  EXPECT_TRUE(lowBitSeen);
  const double mean = sum / kDraws;
  EXPECT_NEAR(mean, 0.5, 5 * std::sqrt(1.0 / 12 / kDraws));
  EXPECT_NEAR(sumSquares / kDraws - mean * mean, 1.0 / 12, 5 * std::sqrt(1.0 / 180 / kDraws));
}

}  // namespace
}  // namespace quentra
