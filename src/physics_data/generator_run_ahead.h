#pragma once
// The program's generator stepped ahead in blocks, for a batch that nothing
// else draws from while it runs. The lagged-Fibonacci recurrence
// x(n) = (x(n-24) + x(n-55)) mod 16384 is worked out along one straight
// array, a block at a time, in a loop of independent sums; a draw then
// reads the next step and moves one cursor, with no positions that wrap and
// no table written back. The steps are the generator's very steps, and the
// generator handed back is the one that would have taken them.
//
// The cursor stays in memory, in the batch's draw object: kept in a register
// for the length of a photon, it cost the history more in spilled values than
// it saved (the whole batch ran some 10 % slower).
#include <array>
#include <cstdint>

#include "physics_data/generator_value_tables.h"
#include "physics_data/random_generator.h"

namespace quentra {

class GeneratorRunAhead {
 public:
  // The recurrence's longer lag: the steps kept before the next one.
  static constexpr std::int64_t kLags = 55;
  // Steps worked out at a time: about 36 photons' worth.
  static constexpr std::int64_t kBlock = 1024;
  static constexpr std::int64_t kEnd = kLags + kBlock;

  // Whether the generator stands as its own steps leave it: both positions
  // in the table, A 24 steps behind B, every entry below the modulus.
  static bool Follows(const LaggedFibonacciGenerator& g);

  // Ahead of `g`, which must follow (Follows); g itself is left as it is.
  explicit GeneratorRunAhead(const LaggedFibonacciGenerator& g);

  // The step at position `at`, kLags <= at < kEnd.
  std::int32_t Step(std::int64_t at) const { return step_[at]; }
  // The next block once every step up to kEnd is used: gives the position
  // of the first new step.
  [[gnu::noinline]] std::int64_t Refill();

  // The generator with every step before position `at` taken: its table and
  // positions as its own steps would have left them.
  void HandBack(std::int64_t at, LaggedFibonacciGenerator& g) const;

 private:
  void WorkOut();

  std::array<std::int32_t, kEnd> step_{};
  // The generator at the start, and the steps moved off the front since.
  LaggedFibonacciGenerator start_;
  std::int64_t dropped_ = 0;
};

// The draw record over a run-ahead generator together with the tables of its
// values, as TabledDraws over the generator itself. However the batch ends,
// the generator is handed back as its own steps would have left it.
class RunAheadDraws {
 public:
  RunAheadDraws(LaggedFibonacciGenerator& generator, std::array<double, 4>& record, const GeneratorValueTables& values,
                const std::uint16_t* spectrumBins)
      : generator_(generator), record_(record), values_(values), spectrumBins_(spectrumBins), ahead_(generator) {}
  RunAheadDraws(const RunAheadDraws&) = delete;
  RunAheadDraws& operator=(const RunAheadDraws&) = delete;
  ~RunAheadDraws() { ahead_.HandBack(at_, generator_); }

  double Draw(int slot) { return record_[slot] = LaggedFibonacciGenerator::Value(Next()); }
  std::int32_t DrawIndex(int slot) {
    const std::int32_t v = Next();
    record_[slot] = LaggedFibonacciGenerator::Value(v);
    return v;
  }
  void Store(int slot, double value) { record_[slot] = value; }
  const GeneratorValueTables& Values() const { return values_; }
  const std::uint16_t* SpectrumBins() const { return spectrumBins_; }

 private:
  std::int32_t Next() {
    if (at_ == GeneratorRunAhead::kEnd) [[unlikely]]
      at_ = ahead_.Refill();
    return ahead_.Step(at_++);
  }

  LaggedFibonacciGenerator& generator_;
  std::array<double, 4>& record_;
  const GeneratorValueTables& values_;
  const std::uint16_t* spectrumBins_;
  std::int64_t at_ = GeneratorRunAhead::kLags;
  GeneratorRunAhead ahead_;
};
static_assert(ValueTabledDraws<RunAheadDraws>);

}  // namespace quentra
