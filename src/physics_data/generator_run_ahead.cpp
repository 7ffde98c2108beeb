/*
 * Keeps the last 55 steps at the front of one array and works out 1024 new ones behind them. The
 * constructor unrolls the generator's circular table into that front, Refill moves the newest 55
 * steps there, and HandBack rolls the 55 steps before the cursor into a table again.
 */
#include "physics_data/generator_run_ahead.h"

#include <algorithm>

namespace quentra {

namespace {
// A table position from any count of steps on or back: 1..55.
std::int64_t Wrap(std::int64_t p) { return ((p - 1) % 55 + 55) % 55 + 1; }
}  // namespace

bool GeneratorRunAhead::Follows(const LaggedFibonacciGenerator& g) {
  const auto inTable = [](std::int64_t p) { return p >= 1 && p <= 55; };
  if (!inTable(g.RngPosA) || !inTable(g.RngPosB) || Wrap(g.RngPosB + 24) != g.RngPosA) return false;
  return std::all_of(g.RngTable.begin() + 1, g.RngTable.end(),
                     [](std::int32_t v) { return v >= 0 && v < LaggedFibonacciGenerator::kModulus; });
}

GeneratorRunAhead::GeneratorRunAhead(const LaggedFibonacciGenerator& g) : start_(g) {
  // Position B + j was written j steps ago: x(n - j) for j = 1..55.
  for (std::int64_t j = 1; j <= kLags; ++j) step_[kLags - j] = g.RngTable[Wrap(g.RngPosB + j)];
  WorkOut();
}

void GeneratorRunAhead::WorkOut() {
  constexpr std::int32_t kMask = LaggedFibonacciGenerator::kModulus - 1;
  // Both terms are below 16384, a power of two, so the sum cannot overflow and the mask is the
  // modulus.
  for (std::int64_t i = kLags; i < kEnd; ++i) step_[i] = (step_[i - kLags] + step_[i - 24]) & kMask;
}

std::int64_t GeneratorRunAhead::Refill() {
  std::copy(step_.end() - kLags, step_.end(), step_.begin());
  dropped_ += kBlock;
  WorkOut();
  return kLags;
}

void GeneratorRunAhead::HandBack(std::int64_t at, LaggedFibonacciGenerator& g) const {
  // Positions repeat every 55 steps: 1024 steps taken move both back by 34.
  const std::int64_t taken = (dropped_ % 55 + (at - kLags)) % 55;
  g = start_;
  g.RngPosA = Wrap(start_.RngPosA - taken);
  g.RngPosB = Wrap(start_.RngPosB - taken);
  for (std::int64_t j = 1; j <= kLags; ++j) g.RngTable[Wrap(g.RngPosB + j)] = step_[at - j];
}

}  // namespace quentra
