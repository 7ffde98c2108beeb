#pragma once
// The tables loaded from the four data files; written once at start-up.
#include <array>
#include <cstdint>

namespace quentra {

// Tissue coefficients at one energy, cm^-1, and the fractions that choose
// the interaction.
struct Coefficients {
  double Coherent, Incoherent, Photoelectric, Total;
  double Pe;  // photoelectric fraction
  double Pc;  // photoelectric plus coherent fraction
};

struct PhysicsTables {
  // TissueTable[column][row]: column 4 energy in keV, 1 coherent, 2 incoherent,
  // 3 photoelectric coefficient in cm^-1; rows 1..TissueRows.
  std::array<std::array<double, 38>, 5> TissueTable{};
  int TissueRows = 0;
  std::array<double, 46> MomentumGrid{};        // x = sin(theta/2)/lambda, 1/Angstrom
  std::array<double, 46> FormFactorCdf{};       // cumulative squared form factor
  std::array<double, 46> IncoherentFunction{};  // S(x)
  double IncoherentFunctionMax = 0.0;
  double FormFactorCdfMax = 0.0;
  std::array<double, 301> MuTungsten{};
  std::array<double, 301> MuAluminum{};
  std::array<double, 301> MuCopper{};

  // Natural logarithms of TissueTable, taken once so that the interpolation
  // of every flight need not take them again (same values, same results).
  std::array<std::array<double, 38>, 5> LogTissueTable{};
  // And from them, for the interpolation: the step of each log column from
  // row k - 1 to row k, LogTissueTable[j][k] - LogTissueTable[j][k - 1];
  // the first row to look at for an energy in [b, b + 1) keV; whether the
  // energies rise over the rows that the row search reads (only then are
  // the first rows of use).
  std::array<std::array<double, 38>, 5> LogTissueStep{};
  std::array<std::uint8_t, 151> TissueRowStart{};
  bool TissueEnergiesRise = false;
  void ComputeLogTable();

  // The coefficients at every bin energy 0.5 k keV, where every photon
  // starts; the same numbers that interpolating afresh would give.
  std::array<Coefficients, 301> BinCoefficients{};
  bool BinCoefficientsReady = false;
};

}  // namespace quentra
