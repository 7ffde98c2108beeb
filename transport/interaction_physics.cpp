#include "transport/interaction_physics.h"

#include <cstdio>

#include "numerics/table_search.h"

namespace quentra {

void ThrowNoAcceptedSample(const char* kind, double E) {
  char energy[32];
  std::snprintf(energy, sizeof energy, "%.6g", E);
  throw SamplingError(std::string(kind) + " scattering at " + energy + " keV found no accepted sample in " +
                      std::to_string(kMaxScatterAttempts) +
                      " attempts: the data tables (the momentum rows of ICRU.dat) give no scattering angle at "
                      "this energy");
}

void PrepareBinCoefficients(PhysicsTables& t) {
  // While this is false, StartPhoton interpolates the coefficients itself, so a partly filled
  // cache is not read.
  t.BinCoefficientsReady = false;
  for (int k = 10; k <= 300; ++k) t.BinCoefficients[k] = TissueCoefficients(t, 0.5 * k);
  t.BinCoefficientsReady = true;
}

Coefficients TissueCoefficients(const PhysicsTables& t, double E) {
  QUENTRA_EXPECT(E > 0);
  const auto& T = t.TissueTable;
  const auto& L = t.LogTissueTable;
  const auto& D = t.LogTissueStep;
  // The first row from 2 up whose energy is above E, no further than row N;
  // the energies rise strictly, so a binary search finds the same row, and
  // so does a walk from the first row of E's bucket.
  int k;
  if (t.TissueEnergiesRise && E >= 0 && E < static_cast<double>(t.TissueRowStart.size())) {
    k = t.TissueRowStart[static_cast<int>(E)];
    while (k < t.TissueRows && T[4][k] <= E) ++k;
  } else {
    k = SearchUp<FirstAbove>(T[4], 2, t.TissueRows, E);
  }
  const double f = (math::Log(E) - L[4][k - 1]) / D[4][k];
  double mu[4];
  for (int j = 1; j <= 3; ++j) mu[j] = math::Exp(L[j][k - 1] + D[j][k] * f);
  const double total = (mu[1] + mu[2]) + mu[3];
  return {mu[1], mu[2], mu[3], total, mu[3] / total, (mu[1] + mu[3]) / total};
}

}  // namespace quentra
