/*
 * Tabulates each generator value's spectrum bin, so that drawing needs no search.
 */
#include "transport/photon_batch.h"

namespace quentra {

void PrepareSpectrumValueBins(PhysicsSetUp& setup) {
  SpectrumBinTable& b = setup.SpectrumValueBins;
  // A Top of 0 never fits, so a half-filled table is refused.
  b.Top = 0;
  for (int v = 0; v < LaggedFibonacciGenerator::kModulus; ++v)
    b.Bin[v] = static_cast<std::uint16_t>(
        SpectrumBinFor(setup.SpectrumCdf, LaggedFibonacciGenerator::Value(v), setup.SpectrumTopBin));
  b.Cdf = setup.SpectrumCdf;
  b.Top = setup.SpectrumTopBin;
}

}  // namespace quentra
