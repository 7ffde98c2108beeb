/*
 * Decides which searches a fine batch may replace by lookups on one set-up, and words the
 * index-wrap error.
 */
#include "transport/photon_draws.h"

#include <stdexcept>
#include <string>

namespace quentra {

FineLookups::FineLookups(const PhysicsSetUp& setup) {
  if (SpectrumSearchIsWalk(setup.SpectrumCdf, setup.SpectrumTopBin)) spectrum_.emplace(setup.SpectrumCdf, 1, 300);
  // The inversion bisects rows 2..44, which is the walk on a table that
  // does not fall there.
  const auto& F = setup.Tables.FormFactorCdf;
  bool rising = true;
  // A NaN in rows 2..44 fails the comparison too, leaving no guide.
  for (int k = 3; k < 45; ++k) rising = rising && F[k - 1] <= F[k];
  if (rising) formFactor_.emplace(F, 2, 45, setup.Tables.FormFactorCdfMax);
  if (setup.ValueTables && setup.ValueTables->Fits(setup.Tables)) {
    // Sharing ownership keeps incoherent_ valid even if the set-up later takes other tables.
    values_ = setup.ValueTables;
    incoherent_ = &values_->Incoherent;
  } else {
    incoherent_ = &own_.emplace(setup.Tables);
  }
}

// A batch ending exactly on index 2^64 - 1 does not come here.
void ThrowFinePhotonIndicesWrap(std::uint64_t firstPhoton, std::uint64_t photons) {
  std::string message = "fine photon batch: ";
  message += std::to_string(photons);
  message += " photons from the first photon's index ";
  message += std::to_string(firstPhoton);
  message += " pass the last index, 2^64 - 1";
  throw std::invalid_argument(message);
}

}  // namespace quentra
