#pragma once
// Lookups in the momentum-transfer tables (S(x) and the cumulative form
// factor on the momentum grid). The scattering samplers use them, and so do
// the load checks, which must see exactly what the samplers will see.
#include <array>
#include <cstdint>

#include "numerics/table_search.h"
#include "physics_data/physics_tables.h"

namespace quentra {

inline constexpr double kWavelengthConstant = 12.4;  // keV Angstrom: x = E sin(theta/2) / 12.4
// From this momentum transfer on S(x) has reached its plateau: no S test.
inline constexpr double kMomentumPlateau = 10.0;

// The lowest energy at which a photon can scatter: none is followed below
// it. None starts above 149.5 keV, and the headless sampler takes up to
// 150 keV, so the load checks cover 5 to 150 keV.
inline constexpr double kLowestScatterEnergy = 5.0;

// The least share of its attempts that either scattering sampler must be
// sure to accept at every energy from 5 to 150 keV for the tables to load.
inline constexpr double kLeastScatterAcceptance = 0.01;

// A lower bound, over 5 to 150 keV, of the chance that one Kahn attempt of
// the incoherent sampler is accepted with a scattering angle of 90 degrees or
// more: the share falls with the energy from 0.2925 at 5 keV to 0.2309 at
// 150 keV. It depends on Kahn's method alone, not on the data.
inline constexpr double kKahnBackscatterShare = 0.23;

// S(x) by linear interpolation on the momentum grid, for x below the plateau
// (below the first grid point the first interval is extended).
double InterpolateIncoherentFunction(const PhysicsTables& t, double q);

// The momentum transfer x for a cumulative form-factor value u, by linear
// inversion of the table (below the first value the first interval is
// extended).
double InvertFormFactorCdf(const PhysicsTables& t, double u);

// The same, on the interval that ends at row k, the first above u from row 2
// up, as found otherwise.
inline double InvertFormFactorCdfAt(const PhysicsTables& t, int k, double u) {
  const auto& x = t.MomentumGrid;
  const auto& F = t.FormFactorCdf;
  return x[k - 1] + ((u - F[k - 1]) * (x[k] - x[k - 1])) / (F[k] - F[k - 1]);
}

// InterpolateIncoherentFunction(t, q), the same double, for the tables that
// it was made from: the interval's row starts from a table over buckets of
// 1/128 in x, and the slope of every interval is divided out once, by the
// expression the interpolation uses.
class IncoherentFunctionLookup {
 public:
  explicit IncoherentFunctionLookup(const PhysicsTables& t);
  double At(const PhysicsTables& t, double q) const {
    const double scaled = q * kBucketsPerUnit;  // exact: a power of two
    if (!(rising_ && q >= 0 && scaled < kBuckets)) return InterpolateIncoherentFunction(t, q);
    const auto& x = t.MomentumGrid;
    const int k = WalkUp<FirstAbove>(x, start_[static_cast<int>(scaled)], 45, q);
    return t.IncoherentFunction[k - 1] + slope_[k] * (q - x[k - 1]);
  }

 private:
  static constexpr double kBucketsPerUnit = 128;
  static constexpr int kBuckets = static_cast<int>(kMomentumPlateau * kBucketsPerUnit);
  // A grid that does not fall: there the row that the interpolation's search
  // finds is the first one above x, which no earlier bucket can pass.
  bool rising_ = false;
  std::array<std::uint8_t, kBuckets> start_{};
  std::array<double, 46> slope_{};
};

}  // namespace quentra
