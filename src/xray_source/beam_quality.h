#pragma once
// Narrow-beam quality of a tube spectrum, the figures a physicist measures
// at the tube: mean energies, half-value layers in aluminium and copper for
// air kerma, and the homogeneity coefficient.
#include <array>
#include <string>
#include <vector>

#include "physics_data/physics_tables.h"

namespace quentra {

inline constexpr const char* kAirFile = "Air.dat";

// Mass energy-absorption coefficients of dry air. Energies do not fall; one
// pair of equal energies marks an absorption edge (the argon K edge).
struct AirTable {
  std::vector<double> EnergyKeV;
  std::vector<double> MuEnOverRho;  // cm^2/g
};

// Reads Air.dat: the row count (2..200), then rows of energy (MeV), mu/rho
// and mu_en/rho (cm^2/g), in the number-stream layout of the other data
// files. Throws DataFileError naming the file and the offending number.
AirTable LoadAirTable(const std::string& path);

// mu_en/rho at E keV (E > 0), log-log between the neighbouring rows. At an
// edge energy the upper row of the pair applies, below it the lower one.
// Outside the table the end rows' log-log line is extended (our bins, 1 to
// 149.5 keV, lie inside the shipped table).
double AirMuEn(const AirTable& air, double keV);

struct BeamQuality {
  double MeanEnergyNumber;              // keV, photon-number weighted
  double MeanEnergyKerma;               // keV, air-kerma weighted
  double Hvl1Al, Hvl2Al;                // mm
  double Hvl1Cu, Hvl2Cu;                // mm
  double HomogeneityAl, HomogeneityCu;  // HVL1 / HVL2
};

// bins: relative photon number per bin (bin i at 0.5 i keV), bins 2..n used.
// Attenuation from the program's own aluminium and copper tables. A
// spectrum without air kerma gives NaN throughout.
BeamQuality ComputeBeamQuality(const std::array<double, 301>& bins, int n, const PhysicsTables& tables,
                               const AirTable& air);

// The figures by the names they are printed and handed out under, in order.
struct NamedFigure {
  const char* Name;
  double Value;
};
std::array<NamedFigure, 8> QualityFigures(const BeamQuality& q);

// Eight "name: value" lines, each ending in a line break; each value with
// 4 decimals, or more where it takes them to show 4 significant digits, so
// that it is right to 0.05 % however thin the layer.
std::string FormatBeamQuality(const BeamQuality& q);

}  // namespace quentra
