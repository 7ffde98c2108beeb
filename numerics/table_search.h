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

}  // namespace quentra
