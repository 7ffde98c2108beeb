#include "physics_data/random_generator.h"

namespace quentra {

void LaggedFibonacciGenerator::SetUp() {
  RngModulus = kModulus;
  RngTable.fill(0);
  RngTable[1] = 3783;
  for (int i = 2; i <= 55; ++i) RngTable[i] = (2 * RngTable[i - 1]) % RngModulus;
  RngPosA = 24;
  RngPosB = 55;
}

namespace {
std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void LaggedFibonacciGenerator::SeedFrom(std::uint64_t seed) {
  SetUp();
  std::uint64_t state = seed;
  bool anyOdd = false;
  for (int i = 1; i <= 55; ++i) {
    RngTable[i] = static_cast<std::int32_t>(SplitMix64(state) >> 50);  // top 14 bits
    anyOdd = anyOdd || (RngTable[i] & 1);
  }
  if (!anyOdd) RngTable[1] |= 1;
}

std::uint64_t LaggedFibonacciGenerator::StreamSeed(std::uint64_t seed, unsigned index) {
  if (index == 0) return seed;
  // The index-th output of SplitMix64 started from seed ^ C: its state only
  // ever grows by the same constant, so the state of that output is
  // (seed ^ C) + index * constant, and any stream is as quick to reach as
  // the first.
  std::uint64_t state =
      (seed ^ 0x5851F42D4C957F2Dull) + (static_cast<std::uint64_t>(index) - 1) * 0x9E3779B97F4A7C15ull;
  return SplitMix64(state);
}

}  // namespace quentra
