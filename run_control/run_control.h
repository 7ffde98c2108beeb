#pragma once
// The operations behind the main window's controls, and the start-up work.
#include <optional>
#include <string>
#include <string_view>

#include "run_state/run_state.h"
#include "xray_source/spectrum_model.h"

namespace quentra {

inline constexpr const char* kNoPhotonsMessage = "the tube settings give no photons at or above 5 keV";

// Sets up and warms up the generator, loads the four data files.
// Throws DataFileError; the tables are then left as they were. With
// `loaded` (tables LoadPhysicsTables read before) the folder is not read
// again: the Python module loads a folder once for many runs.
void InitSimulation(RunState& s, const PhysicsTables* loaded = nullptr);

// Zeroes the histogram (bins 1..300) and the five counters, with each empty
// chart of Load and Reset.
void ZeroCounts(RunCounts& counts);

// Load of the main window: view constants, InitSimulation, the empty chart
// and scene, the default texts, the slow speed.
void Load(RunState& s, const PhysicsTables* loaded = nullptr);

// The tube entries as numbers, in the units they are typed in.
struct TubeEntryValues {
  double Voltage = 0;             // kV
  double InherentFiltration = 0;  // mm Al
  double AluminumFilter = 0;      // mm Al
  double CopperFilter = 0;        // mm Cu
  static TubeEntryValues Of(const TubeReadings& tube);
};

// The entries Load fills in, as the user would type them.
TubeReadings DefaultTubeReadings();

// What the tube entries give: the spectrum and the voltage it was computed
// for, or why there is none.
struct SpectrumResult {
  struct Refused {
    TubeFault fault;
    TubeEntry entry;
  };
  std::optional<Refused> refused;
  // The voltage used: 149.5 kV for 150 kV and above. `clamped` says that the
  // clamp applied, also to settings then refused for giving no photons (not
  // to those refused before, for a negative thickness).
  double voltage = 0;
  bool clamped = false;
  SpectrumArrays arrays;  // when not refused
  int topBin = 0;         // N of the arrays
};

// Computes the spectrum of the tube entries. Settings that are not physical
// (a negative thickness) or give no photons at or above 5 keV come back
// refused.
SpectrumResult ComputeSpectrum(const PhysicsTables& tables, const TubeEntryValues& tube);

// How the voltage entry reads once clamped.
inline constexpr const char* kClampedVoltageText = "149.5";

// What setting the spectrum up from the tube entries came to.
struct SpectrumSetUp {
  std::optional<TubeRefusal> refusal;  // quotes the entry's text
  double voltage = 0;                  // kV used
  bool clamped = false;                // as in SpectrumResult
};

// Computes the spectrum of the entries and, when usable, takes it over:
// the arrays, the energy bins of the generator's values, and the curve in
// the chart. Refused settings change no spectrum array; SpectrumReady is
// the caller's.
SpectrumSetUp SetUpSpectrum(RunState& s, const TubeReadings& tube);

// SetUpSpectrum of the four tube entries, read through the panel; the
// clamped voltage is written back into its entry as "149.5".
std::optional<TubeRefusal> ComputeSpectrumFromEntries(RunState& s);

// A refusal in one line of English, for the headless tool; `entry` is the
// name under which the user gave that entry.
std::string DescribeRefusal(const TubeRefusal& refusal, std::string_view entry);

// Computes the spectrum if it is not yet fixed (locking the tube entries),
// then sends one batch. Settings that give no usable spectrum are refused
// through the panel: no batch, entries left open.
void Start(RunState& s);
void Reset(RunState& s);
void Clear(RunState& s);
void Exit(RunState& s);
// 1 fast, 2 medium, 3 slow.
void SetTraceSpeed(RunState& s, int speed);

// The first half of Start: returns false when the settings were refused.
bool PrepareSpectrum(RunState& s);

// A Start pressed during a batch runs a whole batch of its own inside the
// running one, on the same stack, through the window system's event pass.
// Deeper than this a Start is ignored: held down, the space bar on the
// focused Start button would otherwise nest batches until the stack of the
// window thread runs out. A level takes a few KB of stack (about 4 KB in a
// sanitizer build), so 200 of them stay well inside a stack of 8 MB.
inline constexpr int kMaxBatchDepth = 200;

// Start with a chosen batch runner (the headless tool runs the same batch
// with another tracer).
template <class RunBatch>
void StartWith(RunState& s, RunBatch&& runBatch) {
  if (s.BatchDepth >= kMaxBatchDepth) return;
  if (!PrepareSpectrum(s)) return;
  struct Nesting {
    int& depth;
    explicit Nesting(int& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(s.BatchDepth);
  runBatch();
}

}  // namespace quentra
