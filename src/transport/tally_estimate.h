#pragma once
// The estimates a tally gives of its exact per-photon sums: a figure and its
// standard error with the sample variance. Plain arithmetic, rounded only
// where it must be, so that a run and the same run split and added up give
// the same figures to the last bit.
#include <cmath>
#include <cstdint>
#include <limits>

namespace quentra {

// A figure and its standard error. A figure with no value (x/0) is +inf,
// 0/0 is NaN; an error that the sums cannot give (fewer than two photons,
// a ratio with no value) is NaN.
struct Estimate {
  double Value;
  double StandardError;
};

namespace estimate {

__extension__ typedef unsigned __int128 Wide;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The standard error of a count that adds up, over n photons, a whole
// number per photon with sum s and sum of squares q: n times the error of
// the per-photon mean, with the sample variance (q - s^2 / n) / (n - 1). The
// numerator n q - s^2 is worked out exactly (both below 2^127 for counts of
// 64 bits), so the only rounding is the last.
inline double CountError(std::int64_t n, Wide s, Wide q) {
  if (n < 2) return kNaN;
  const Wide nq = static_cast<Wide>(n) * q, s2 = s * s;
  if (nq < s2) return kNaN;  // sums that no photons give (a record refuses them)
  return std::sqrt(static_cast<double>(nq - s2) / static_cast<double>(n - 1));
}

inline Wide Whole(std::int64_t count) { return static_cast<Wide>(count); }

inline Estimate Count(std::int64_t n, std::int64_t count, std::int64_t squares) {
  return {static_cast<double>(count), CountError(n, Whole(count), Whole(squares))};
}
// A count of photons, each 0 or 1, whose squares are the count itself.
inline Estimate Photons(std::int64_t n, std::int64_t count) { return Count(n, count, count); }

// The mean per photon, in keV, of an energy with sum `sumKeV` and sum of
// squares `squaresKeV2` over n photons, and its error with the sample
// variance.
inline Estimate EnergyMean(std::int64_t n, double valueKeV, double sumKeV, double squaresKeV2) {
  if (n < 1) return {kNaN, kNaN};
  if (n < 2) return {valueKeV, kNaN};
  const double photons = static_cast<double>(n);
  const double variance = std::fmax(0.0, (squaresKeV2 - sumKeV * (sumKeV / photons)) / (photons - 1));
  return {valueKeV, std::sqrt(variance / photons)};
}

// a / b over n photons, where photon i adds a_i to a and b_i to b and never
// to both (a photon leaves once, as one kind), so that the sum of the
// products a_i b_i is 0; qa and qb are the sums of the squares. The delta
// method gives the variance of the ratio r as
//   sum_i (a_i - r b_i)^2 / ((n - 1) n mean(b)^2) = n (qa + r^2 qb) / ((n - 1) b^2).
inline Estimate Ratio(std::int64_t n, double a, double b, double qa, double qb) {
  if (!(b > 0)) return {a > 0 ? kInf : kNaN, kNaN};
  const double r = a / b;
  if (n < 2) return {r, kNaN};
  const double photons = static_cast<double>(n);
  return {r, std::sqrt(photons / (photons - 1) * (qa + r * r * qb)) / b};
}

}  // namespace estimate
}  // namespace quentra
