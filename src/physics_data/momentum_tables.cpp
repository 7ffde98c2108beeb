/*
 * Interpolates linearly between neighbouring rows of the momentum grid, forwards for S(x) and
 * backwards for the cumulative form factor. The constructor prepares the slopes and starting rows
 * from which IncoherentFunctionLookup::At gets the forward result with a shorter walk.
 */
#include "physics_data/momentum_tables.h"

#include "numerics/table_search.h"

namespace quentra {

double InterpolateIncoherentFunction(const PhysicsTables& t, double q) {
  const auto& x = t.MomentumGrid;
  const auto& S = t.IncoherentFunction;
  const int k = SearchUp<FirstAbove>(x, 2, 45, q);
  return S[k - 1] + ((S[k] - S[k - 1]) / (x[k] - x[k - 1])) * (q - x[k - 1]);
}

IncoherentFunctionLookup::IncoherentFunctionLookup(const PhysicsTables& t) {
  const auto& x = t.MomentumGrid;
  const auto& S = t.IncoherentFunction;
  rising_ = true;
  for (int k = 3; k < 45; ++k) rising_ = rising_ && x[k - 1] <= x[k];
  for (int k = 2; k <= 45; ++k) slope_[k] = (S[k] - S[k - 1]) / (x[k] - x[k - 1]);
  // Bucket b begins at x = b / 128, so bucket 320 holds the row found for 2.5.
  for (int b = 0; b < kBuckets; ++b)
    start_[b] = static_cast<std::uint8_t>(WalkUp<FirstAbove>(x, 2, 45, b / kBucketsPerUnit));
}

double InvertFormFactorCdf(const PhysicsTables& t, double u) {
  return InvertFormFactorCdfAt(t, SearchUp<FirstAbove>(t.FormFactorCdf, 2, 45, u), u);
}

}  // namespace quentra
