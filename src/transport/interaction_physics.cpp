/*
 * Ends a scattering that ran out of attempts with an error, and fills the per-bin coefficient
 * cache from the tissue tables.
 */
#include "transport/interaction_physics.h"

#include <cstdio>

#include "numerics/table_search.h"

namespace quentra {

void ThrowNoAcceptedSample(const char* kind, double E) {
  char energy[32];
  // Six significant digits: 5 keV reads "5", where std::to_string would give "5.000000".
  std::snprintf(energy, sizeof energy, "%.6g", E);
  throw SamplingError(std::string(kind) + " scattering at " + energy + " keV found no accepted sample in " +
                      std::to_string(kMaxScatterAttempts) +
                      " attempts: the data tables (the momentum rows of ICRU.dat) give no scattering angle at "
                      "this energy");
}

void PrepareBinCoefficients(PhysicsTables& t) {
  t.BinCoefficientsReady = false;
  // Bin 121 holds the values at 60.5 keV; the tissue table and its logarithms must be filled
  // before this.
  for (int k = 10; k <= 300; ++k) t.BinCoefficients[k] = TissueCoefficients(t, 0.5 * k);
  t.BinCoefficientsReady = true;
}

}  // namespace quentra
