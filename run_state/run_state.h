#pragma once
// The state that the whole program shares while it runs: one record, alive
// as long as the program, read and written by every routine.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "run_state/counts.h"
#include "run_state/display_words.h"
#include "run_state/ports.h"
#include "physics_data/data_files.h"
#include "physics_data/generator_value_tables.h"
#include "physics_data/physics_tables.h"
#include "physics_data/random_generator.h"

namespace quentra {

// The energy bin that the draw from the cumulative spectrum gives for each of
// the generator's values, with the arrays it was worked out from.
struct SpectrumBinTable {
  std::array<double, 301> cdf{};
  int top = 0;  // 0: none worked out
  std::array<std::uint16_t, LaggedFibonacciGenerator::kModulus> bin{};
};

struct RunState {
  // Stereo view constants, set once by Load.
  double EyeOffset = 0.0;
  double ViewDistance = 0.0;
  double ViewScaleLeft = 0.0;
  double ViewScaleRight = 0.0;

  int TraceSpeed = 3;     // 1 fast, 2 medium, 3 slow
  int SpectrumReady = 0;  // 1: spectrum computed, tube entries locked
  // Batches running now: a Start during a batch nests its own batch inside.
  int BatchDepth = 0;

  Counts Counters;

  double PhantomDepth = 0.0;  // cm, written at the start of every batch

  LaggedFibonacciGenerator Rng;
  // Headless runs only: fill the lag table from this seed before the warm-up.
  bool UseSeed = false;
  std::uint64_t Seed = 0;
  std::array<double, 4> RandomDraws{};  // the latest uniform numbers, slots 1..3

  PhysicsTables Tables;
  // Worked out by Load from the tables; shared, never written, by
  // copies of the state.
  std::shared_ptr<const GeneratorValueTables> ValueTables;
  // The bytes the tables were loaded from, file by file; shared, never
  // written, by copies of the state.
  std::shared_ptr<const LoadedDataFiles> DataFiles;

  // Element i stands for the photon energy 0.5 * i keV.
  std::array<double, 301> SpectrumBins{};
  std::array<double, 301> SpectrumCdf{};
  std::array<double, 301> SpectrumPlot{};
  std::array<std::int64_t, 301> EnergyHistogram{};
  // N of the spectrum in the arrays (0 before the first), kept with them so
  // that the energy draw can bisect within the computed bins.
  int SpectrumTopBin = 0;
  // Follows SpectrumCdf: worked out whenever a spectrum is taken over.
  SpectrumBinTable SpectrumValueBins;

  // The world around the simulation; set before Load.
  Panel* panel = nullptr;
  Host* host = nullptr;
  Clock* clock = nullptr;
  DrawingSurface* Picture1 = nullptr;  // left view of the stereo pair
  DrawingSurface* Picture2 = nullptr;  // right view
  DrawingSurface* Picture3 = nullptr;  // spectrum chart
  // Where the data files lie; empty means the working directory.
  std::string DataDirectory;
  // Off in the headless tool: no pauses between drawing steps.
  bool PacingEnabled = true;
  // The words among the core's texts, in the user's language.
  DisplayWords Words;
};

}  // namespace quentra
