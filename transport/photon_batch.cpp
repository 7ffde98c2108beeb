/*
 * Tabulates the spectrum bin of every generator value, and stores the cdf and top bin it was built
 * from.
 */
#include "transport/photon_batch.h"

namespace quentra {

void PrepareSpectrumValueBins(RunState& s) {
  SpectrumBinTable& b = s.SpectrumValueBins;
  b.top = 0;
  for (int v = 0; v < LaggedFibonacciGenerator::kModulus; ++v)
    b.bin[v] = static_cast<std::uint16_t>(SpectrumBinFor(s.SpectrumCdf, LaggedFibonacciGenerator::Value(v), s.SpectrumTopBin));
  b.cdf = s.SpectrumCdf;
  b.top = s.SpectrumTopBin;
}

}  // namespace quentra
