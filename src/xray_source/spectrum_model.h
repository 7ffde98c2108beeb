#pragma once
// Thick-target bremsstrahlung of a tungsten anode (target angle 12 degrees,
// constant potential) after the Thomson-Whiddington law, with tungsten K lines
// above 70 kV, then aluminium and copper filtration.
#include <array>
#include <optional>

#include "physics_data/physics_tables.h"
#include "run_state/tube_entries.h"

namespace quentra {

struct SpectrumArrays {
  std::array<double, 301> Bins{};
  std::array<double, 301> Cdf{};
  std::array<double, 301> Plot{};
};

struct TubeSettings {
  double Voltage = 0.0;             // kV, already clamped to 149.5
  double InherentFiltration = 0.0;  // cm Al
  double AluminumFilter = 0.0;      // cm Al
  double CopperFilter = 0.0;        // cm Cu
};

// Tube voltages of 150 kV and above run at 149.5 kV, the top of the tables.
inline constexpr double kVoltageClamp = 150.0;
inline constexpr double kClampedVoltage = 149.5;

// Writes bins 2..N (N = the largest whole number not above 2 V) of the three
// arrays and leaves the others as they were. Returns N, or 0 when V < 1.
int ComputeSpectrumArrays(const PhysicsTables& tables, const TubeSettings& tube, SpectrumArrays& out);

// True when photons at or above the 5 keV cut-off can be drawn from the
// spectrum: finite, positive weight there, reachable by the generator.
bool SpectrumIsUsable(const SpectrumArrays& spectrum, int n);

// Settings refused before anything is computed: the first filter entry
// (inherent, aluminium, copper) whose thickness is below zero. Zero, also
// written -0, is no filter.
std::optional<TubeEntry> NegativeFiltration(const TubeSettings& tube);

// Why settings that SpectrumIsUsable rejects give no photons, and which entry
// to correct: the voltage when it stays below 5 kV or no filter attenuates,
// else the filter that attenuates the most penetrating photons (the top bin)
// the most.
struct NoPhotonsCause {
  TubeFault Fault;
  TubeEntry Entry;
};
NoPhotonsCause WhyNoPhotons(const PhysicsTables& tables, const TubeSettings& tube);

// N for a (clamped) voltage: the largest whole number not above 2 V, or 0.
int SpectrumTopBin(double V);

// Characteristic percentage of the K lines at voltage V (0 up to 70 kV).
double CharacteristicPercentage(double V);

}  // namespace quentra
