#pragma once
// The parts of the run state that a batch reads and writes: the physics it
// runs on, the generator and the counts. Nothing of the window: its ports
// sit in the view (run_state.h), which no batch sees.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "physics_data/data_files.h"
#include "physics_data/generator_value_tables.h"
#include "physics_data/material_registry.h"
#include "physics_data/physics_tables.h"
#include "physics_data/random_generator.h"
#include "run_state/counts.h"

namespace quentra {

// The energy bin that the draw from the cumulative spectrum gives for each of
// the generator's values, with the arrays it was worked out from.
struct SpectrumBinTable {
  std::array<double, 301> Cdf{};
  int Top = 0;  // 0: none worked out
  std::array<std::uint16_t, LaggedFibonacciGenerator::kModulus> Bin{};
};

// What the physics runs on: the loaded tables, what is worked out from them,
// and the spectrum in use. Written by Load and by each computed spectrum;
// a batch only reads it.
struct PhysicsSetUp {
  PhysicsTables Tables;
  // Worked out by Load from the tables; shared, never written, by
  // copies of the state.
  std::shared_ptr<const GeneratorValueTables> ValueTables;
  // The bytes the tables were loaded from, file by file; shared, never
  // written, by copies of the state.
  std::shared_ptr<const LoadedDataFiles> DataFiles;
  // Where the data files lie; empty means the working directory.
  std::string DataDirectory;

  // Element i stands for the photon energy 0.5 * i keV.
  std::array<double, 301> SpectrumBins{};
  std::array<double, 301> SpectrumCdf{};
  std::array<double, 301> SpectrumPlot{};
  // N of the spectrum in the arrays (0 before the first), kept with them so
  // that the energy draw can bisect within the computed bins.
  int SpectrumTopBin = 0;
  // Follows SpectrumCdf: worked out whenever a spectrum is taken over.
  SpectrumBinTable SpectrumValueBins;
};

// The materials a batch on the set-up follows photons through, each by its
// id, pointing at the set-up's own tables: made afresh for each batch, so
// that a copy of the set-up never points at another's. A new material is
// its tables here and its one line below.
inline MaterialRegistry RegisteredMaterials(const PhysicsSetUp& setup) {
  MaterialRegistry materials;
  materials.Register(kSoftTissue, {"ICRU soft tissue", 1.00, &setup.Tables});
  return materials;
}

// The program's generator and the latest numbers it gave.
struct GeneratorState {
  LaggedFibonacciGenerator Rng;
  // Headless runs only: fill the lag table from this seed before the warm-up.
  bool UseSeed = false;
  std::uint64_t Seed = 0;
  std::array<double, 4> RandomDraws{};  // the latest uniform numbers, slots 1..3
};

// The warm-up: steps the generator `count` times (WarmUpCount gives it from
// the clock), leaving the last number in slot 1 of the latest draws.
inline void WarmUp(GeneratorState& g, int count) {
  for (int i = 0; i < count; ++i) g.RandomDraws[1] = g.Rng.NextRandom();
}

// What the batches count, until Reset zeroes it.
struct RunCounts {
  Counts Counters;
  // Photons drawn per 0.5 keV bin; element 0 is never counted.
  std::array<std::int64_t, 301> EnergyHistogram{};
};

}  // namespace quentra
