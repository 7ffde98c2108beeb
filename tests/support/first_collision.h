#pragma once
// Independent expectations for the dose tests: the spectrum's chances and
// the electron's mean share of an incoherent scattering, worked out from
// the tables without the transport's own sampling.
#include <cmath>
#include <utility>
#include <vector>

#include "physics_data/momentum_tables.h"
#include "run_state/batch_state.h"
#include "transport/interaction_physics.h"

namespace quentra::test {

// The spectrum's chances from 5 keV up (lower bins are drawn again), as
// (energy in keV, chance).
inline std::vector<std::pair<double, double>> SpectrumWeights(const PhysicsSetUp& setup) {
  std::vector<std::pair<double, double>> w;
  double sum = 0;
  for (int k = 10; k <= setup.SpectrumTopBin; ++k)
    if (setup.SpectrumBins[k] > 0) {
      w.emplace_back(0.5 * k, setup.SpectrumBins[k]);
      sum += setup.SpectrumBins[k];
    }
  for (auto& [E, p] : w) p /= sum;
  return w;
}

// The mean energy an incoherent scattering at E keV gives its electron:
// Klein-Nishina thinned by S(x) (the table, linear), by Simpson's rule in
// cos theta.
inline double MeanElectronEnergy(const PhysicsTables& t, double E) {
  const int n = 4000;
  double weight = 0, energy = 0;
  for (int i = 0; i <= n; ++i) {
    const double c = -1 + 2.0 * i / n;
    const double P = 1 / (1 + (E / kElectronRestEnergy) * (1 - c));
    const double kn = P * P * (P + 1 / P - (1 - c * c));
    const double x = E * std::sqrt((1 - c) / 2) / kWavelengthConstant;
    double s = 1;
    if (x < kMomentumPlateau) {
      const auto& g = t.MomentumGrid;
      const auto& S = t.IncoherentFunction;
      int k = 2;
      while (k < 45 && g[k] <= x) ++k;
      s = (S[k - 1] + (S[k] - S[k - 1]) * (x - g[k - 1]) / (g[k] - g[k - 1])) / t.IncoherentFunctionMax;
    }
    const double simpson = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    weight += simpson * kn * s;
    energy += simpson * kn * s * E * (1 - P);
  }
  return energy / weight;
}

}  // namespace quentra::test
