#pragma once
// The program's own uniform numbers: an additive lagged-Fibonacci generator,
// x(n) = (x(n-24) + x(n-55)) mod 16384, over a 55-entry lag table.
#include <array>
#include <concepts>
#include <cstdint>

namespace quentra {

namespace detail {
// Every value the generator can return, v / 16384.1 for v = 0..16383, worked
// out once by the compiler (IEEE division, the same bits as at run time), so
// that a step needs no division.
struct GeneratorValues {
  double Value[16384];
  constexpr GeneratorValues() : Value() {
    for (int v = 0; v < 16384; ++v) Value[v] = v / 16384.1;
  }
};
inline constexpr GeneratorValues kGeneratorValues{};
}  // namespace detail

class LaggedFibonacciGenerator {
 public:
  static constexpr std::int32_t kModulus = 16384;
  // Dividing by slightly more than the modulus keeps every result below 1.
  static constexpr double kScale = 16384.1;

  // Fixed start table, positions 24 and 55; no warm-up.
  void SetUp();
  // Refills the lag table from a seed, for runs that must be independent of
  // one another: the fixed start table makes every run one and the same
  // sequence, only entered at a different step. SplitMix64 spreads the seed
  // over the 55 entries; at least one entry is odd, which the full period of
  // the additive generator needs. The positions start at 24 and 55 as usual.
  void SeedFrom(std::uint64_t seed);
  // The seed of stream `index` of a run split into several streams: stream 0
  // is the seed itself, the others are spread from it by SplitMix64.
  static std::uint64_t StreamSeed(std::uint64_t seed, unsigned index);

  // minutes x 100 + seconds + 1000 steps; the two numbers come from two
  // readings of the clock at start-up.
  static int WarmUpCount(double minutes, double seconds) { return static_cast<int>(minutes * 100 + seconds + 1000); }

  // One step, as the integer v in 0..16383 that it writes into the table.
  std::int32_t NextIndex() {
    // Both lagged values are below 16384, so their sum fits and the mask is
    // the remainder.
    const std::int32_t v = (RngTable[RngPosB] + RngTable[RngPosA]) & (kModulus - 1);
    RngTable[RngPosB] = v;
    if (--RngPosA == 0) RngPosA = 55;
    if (--RngPosB == 0) RngPosB = 55;
    return v;
  }
  // The number that a step writing v returns: v / kScale.
  static double Value(std::int32_t v) { return detail::kGeneratorValues.Value[v]; }

  // One step; a value in [0, 1) that can be exactly 0 and never reaches 1.
  double NextRandom() { return Value(NextIndex()); }

  std::array<std::int32_t, 56> RngTable{};  // element 0 is never used
  std::int32_t RngModulus = 0;
  // Wider than the table's entries on purpose: a store into the table can
  // then not alias a position, and the compiler keeps both in registers.
  std::int64_t RngPosA = 0;
  std::int64_t RngPosB = 0;
};

// A source that tells which of the generator's 16384 values a step gives, so
// that whatever depends on that value alone can be looked up.
template <class S>
concept IndexedSource = requires(S& s) {
  { s.NextIndex() } -> std::same_as<std::int32_t>;
};
static_assert(IndexedSource<LaggedFibonacciGenerator>);

// Stores every uniform number in the slot of the draw-record that its caller
// names, as the batch keeps its latest numbers where they can be looked at.
// Source is anything with double NextRandom().
template <class Source>
class DrawSlots {
 public:
  DrawSlots(Source& source, std::array<double, 4>& record) : source_(source), slots_(record) {}
  double Draw(int slot) {
    const double r = source_.NextRandom();
    slots_[slot] = r;
    return r;
  }
  void Store(int slot, double value) { slots_[slot] = value; }
  // One number as the generator's v; the slot receives the number itself.
  std::int32_t DrawIndex(int slot) requires IndexedSource<Source> {
    const std::int32_t v = source_.NextIndex();
    slots_[slot] = LaggedFibonacciGenerator::Value(v);
    return v;
  }

 private:
  Source& source_;
  std::array<double, 4>& slots_;
};

}  // namespace quentra
