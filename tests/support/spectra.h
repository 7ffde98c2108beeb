#pragma once
// Spectra and beam qualities from the shipped data, for the source model's
// tests and those above it.
#include <array>

#include "tests/support/shipped_data.h"
#include "xray_source/beam_quality.h"
#include "xray_source/spectrum_model.h"

namespace quentra::test {

inline TubeSettings Tube(double V, double inherentCm, double alCm, double cuCm) { return {V, inherentCm, alCm, cuCm}; }

// The arrays of a computed spectrum; its N in `n` when asked.
inline SpectrumArrays Compute(const TubeSettings& tube, int* n = nullptr) {
  SpectrumArrays a;
  const int top = ComputeSpectrumArrays(ShippedTables(), tube, a);
  if (n) *n = top;
  return a;
}

inline const AirTable& ShippedAir() {
  static const AirTable air = LoadAirTable(ShippedDataDirectory() + "/" + kAirFile);
  return air;
}

inline BeamQuality QualityOf(const std::array<double, 301>& bins, int n) {
  return ComputeBeamQuality(bins, n, ShippedTables(), ShippedAir());
}

}  // namespace quentra::test
