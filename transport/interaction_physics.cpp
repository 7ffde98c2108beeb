#include "transport/interaction_physics.h"

#include <algorithm>

namespace quentra {
namespace {

// The first index in [first, last) whose value is above v, or last: what
// "k = first; while (k < last && v >= a[k]) k = k + 1" gives on a table
// that does not fall.
// Branch-free bisection: the photon energies and angles are random, so a
// search with branches would mispredict at every level.
template <std::size_t N>
int RowAbove(const std::array<double, N>& a, int first, int last, double v) {
  if (last <= first) return first;
  const double* base = a.data() + first;
  int length = last - first;
  while (length > 1) {
    const int half = length / 2;
    // An integer mask, so that the compiler emits no jump for the choice.
    base += half & -static_cast<int>(base[half - 1] <= v);
    length -= half;
  }
  return static_cast<int>(base - a.data()) + (*base <= v ? 1 : 0);
}

}  // namespace

void PrepareBinCoefficients(PhysicsTables& t) {
  t.BinCoefficientsReady = false;
  for (int k = 10; k <= 300; ++k) t.BinCoefficients[k] = TissueCoefficients(t, 0.5 * k);
  t.BinCoefficientsReady = true;
}

Coefficients TissueCoefficients(const PhysicsTables& t, double E) {
  const auto& T = t.TissueTable;
  const auto& L = t.LogTissueTable;
  // The first row from 2 up whose energy is above E, no further than row N;
  // the energies rise strictly, so a binary search finds the same row.
  const int k = RowAbove(T[4], 2, t.TissueRows, E);
  const double f = (math::Log(E) - L[4][k - 1]) / (L[4][k] - L[4][k - 1]);
  double mu[4];
  for (int j = 1; j <= 3; ++j) mu[j] = math::Exp(L[j][k - 1] + (L[j][k] - L[j][k - 1]) * f);
  const double total = (mu[1] + mu[2]) + mu[3];
  return {mu[1], mu[2], mu[3], total, mu[3] / total, (mu[1] + mu[3]) / total};
}

double InterpolateIncoherentFunction(const PhysicsTables& t, double q) {
  const auto& x = t.MomentumGrid;
  const auto& S = t.IncoherentFunction;
  const int k = RowAbove(x, 2, 45, q);
  return S[k - 1] + ((S[k] - S[k - 1]) / (x[k] - x[k - 1])) * (q - x[k - 1]);
}

double InvertFormFactorCdf(const PhysicsTables& t, double u) {
  const auto& x = t.MomentumGrid;
  const auto& F = t.FormFactorCdf;
  const int k = RowAbove(F, 2, 45, u);
  return x[k - 1] + ((u - F[k - 1]) * (x[k] - x[k - 1])) / (F[k] - F[k - 1]);
}

Direction TurnDirection(const Direction& d, double cosTheta, double sinTheta, double cosPsi, double sinPsi) {
  double cosNew = (d.cosTheta * cosTheta) + ((d.sinTheta * sinTheta) * cosPsi);
  // Rounding can carry the cosine a hair past either end.
  if (cosNew > 1) cosNew = 1;
  if (cosNew < -1) cosNew = -1;
  const double sinNew = std::sqrt(1 - cosNew * cosNew);
  if (sinNew == 0) return {sinNew, cosNew, 0.0, 1.0};
  const double S = (sinPsi * sinTheta) / sinNew;
  if (d.sinTheta == 0) return {sinNew, cosNew, sinPsi, -cosPsi};
  const double C = (cosTheta - d.cosTheta * cosNew) / (d.sinTheta * sinNew);
  return {sinNew, cosNew, d.sinPhi * C + d.cosPhi * S, d.cosPhi * C - d.sinPhi * S};
}

}  // namespace quentra
