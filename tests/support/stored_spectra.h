#pragma once
// Tube spectra as the source model computes them from the shipped data, kept
// as numbers: the transport is not built on the model, and its tests run
// batches on real spectra through these. The source model's tests hold them
// to the model bit for bit, and write them afresh when asked (see
// StoredSpectra in tests/xray_source/spectrum_model_test.cpp).
#include <gtest/gtest.h>

#include <array>

namespace quentra::test {

struct StoredSpectrum {
  // The tube settings as the model takes them: kV, then cm Al, cm Al, cm Cu.
  double Voltage, InherentCm, AluminumCm, CopperCm;
  int Top;                      // the spectrum's N
  std::array<double, 301> Cdf;  // the cumulative spectrum as computed
};

#include "tests/support/stored_spectra.inc"

// The stored spectrum of these settings; a test that asks for one not stored
// fails.
inline const StoredSpectrum& StoredSpectrumOf(double voltage, double inherentCm, double aluminumCm, double copperCm) {
  for (const StoredSpectrum& s : kStoredSpectra)
    if (s.Voltage == voltage && s.InherentCm == inherentCm && s.AluminumCm == aluminumCm && s.CopperCm == copperCm)
      return s;
  ADD_FAILURE() << "no stored spectrum for " << voltage << " kV, " << inherentCm << " + " << aluminumCm << " cm Al, "
                << copperCm << " cm Cu";
  return kStoredSpectra[0];
}

}  // namespace quentra::test
