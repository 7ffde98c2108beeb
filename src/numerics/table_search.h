#pragma once
// The one search of the program's tables: from a first index upwards, the
// first entry that the value does not pass,
//
//   k = first; while (k < last && Tie::Passes(a[k], v)) k = k + 1;
//
// Two tie rules are in use and each table keeps its own: the energy draw
// stays in a bin whose cumulative value it equals, the interpolations take a
// row whose value they equal as the lower end of their interval. The rule is
// named at every call, as a swapped one changes tracks only on ties.
#include <array>
#include <cstddef>
#include <cstdint>

namespace quentra {

// The first entry not below v: a tie v = a[k] stays at k. The energy draw
// from the cumulative spectrum ("while r > cdf(k)").
struct FirstNotBelow {
  static constexpr bool Passes(double entry, double v) { return entry < v; }
};

// The first entry above v: a tie v = a[k] goes on to k + 1. The tissue rows
// and the momentum tables ("while v >= a(k)"), whose interval [a(k-1), a(k))
// holds v.
struct FirstAbove {
  static constexpr bool Passes(double entry, double v) { return entry <= v; }
};

// The walk itself, entry by entry: right on any table, also one that falls.
template <class Tie, std::size_t N>
constexpr int WalkUp(const std::array<double, N>& a, int first, int last, double v) {
  int k = first;
  while (k < last && Tie::Passes(a[k], v)) ++k;
  return k;
}

// The same index by bisection, on a table that does not fall over
// [first, last): there the entries that v passes come first, and the walk
// stops at the first one it does not.
// Without jumps: the values searched for are random, so a branch at every
// level would be mispredicted half the time.
template <class Tie, std::size_t N>
constexpr int SearchUp(const std::array<double, N>& a, int first, int last, double v) {
  if (last <= first) return first;
  const double* base = a.data() + first;
  int length = last - first;
  while (length > 1) {
    const int half = length / 2;
    // An integer mask, so that the compiler emits no jump for the choice.
    base += half & -static_cast<int>(Tie::Passes(base[half - 1], v));
    length -= half;
  }
  return static_cast<int>(base - a.data()) + (Tie::Passes(*base, v) ? 1 : 0);
}

// Where WalkUp over [first, last) can start for a value v = r * scale, r in
// [0, 1), scale not negative: bucket b = floor(r * Buckets) holds the walk's
// result for (b / Buckets) * scale. Every entry before that one is passed by
// that value, and so by any v not below it, which every r in the bucket
// gives (a product with the same factor does not fall as r rises), so the
// walk from there stops where the whole walk would, on any table.
// r * Buckets is exact, Buckets being a power of two.
template <class Tie, std::size_t N, int Buckets>
class WalkGuide {
  static_assert(Buckets > 0 && (Buckets & (Buckets - 1)) == 0, "a power of two");
  static_assert(N <= 65535, "indices fit 16 bits");

 public:
  WalkGuide(const std::array<double, N>& a, int first, int last, double scale = 1.0)
      : first_(first), last_(last), scale_(scale) {
    // A negative or undefined scale turns the order round: every walk starts
    // at the first index.
    const bool rising = scale >= 0;
    for (int b = 0; b < Buckets; ++b)
      start_[b] = static_cast<std::uint16_t>(
          rising ? WalkUp<Tie>(a, first, last, (static_cast<double>(b) / Buckets) * scale) : first);
  }
  // WalkUp<Tie>(a, first, last, r * scale) for the table it was made from;
  // an r outside [0, 1) walks all the way.
  int Find(const std::array<double, N>& a, double r) const {
    const int from = r >= 0 && r < 1 ? start_[static_cast<int>(r * Buckets)] : first_;
    return WalkUp<Tie>(a, from, last_, r * scale_);
  }

 private:
  int first_, last_;
  double scale_;
  std::array<std::uint16_t, Buckets> start_{};
};

}  // namespace quentra
