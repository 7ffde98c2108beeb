#pragma once
// Lookups in the momentum-transfer tables (S(x) and the cumulative form
// factor on the momentum grid). The scattering samplers use them, and so do
// the load checks, which must see exactly what the samplers will see.
#include <array>
#include <cstddef>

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

// S(x) by linear interpolation on the momentum grid, for x below the plateau
// (below the first grid point the first interval is extended).
double InterpolateIncoherentFunction(const PhysicsTables& t, double q);

// The momentum transfer x for a cumulative form-factor value u, by linear
// inversion of the table (below the first value the first interval is
// extended).
double InvertFormFactorCdf(const PhysicsTables& t, double u);

}  // namespace quentra
