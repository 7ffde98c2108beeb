#include "transport/photon_batch.h"

namespace quentra {

void PrepareSpectrumValueBins(PhysicsSetUp& setup) {
  SpectrumBinTable& b = setup.SpectrumValueBins;
  b.top = 0;
  for (int v = 0; v < LaggedFibonacciGenerator::kModulus; ++v)
    b.bin[v] = static_cast<std::uint16_t>(
        SpectrumBinFor(setup.SpectrumCdf, LaggedFibonacciGenerator::Value(v), setup.SpectrumTopBin));
  b.cdf = setup.SpectrumCdf;
  b.top = setup.SpectrumTopBin;
}

}  // namespace quentra
