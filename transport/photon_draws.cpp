/*
 * Builds the error for a fine batch whose photon indices would run past 2^64 - 1, naming both
 * numbers, and throws it.
 */
#include "transport/photon_draws.h"

#include <stdexcept>
#include <string>

namespace quentra {

void ThrowFinePhotonIndicesWrap(std::uint64_t firstPhoton, std::uint64_t photons) {
  std::string message = "fine photon batch: ";
  message += std::to_string(photons);
  message += " photons from the first photon's index ";
  message += std::to_string(firstPhoton);
  message += " pass the last index, 2^64 - 1";
  throw std::invalid_argument(message);
}

}  // namespace quentra
