#pragma once
// What Load and the tube entries do to the run state that is not drawing:
// the generator set up and warmed up, the tables loaded, the counts zeroed,
// the spectrum of the entries worked out and taken over. The window's
// controls draw around these (run_control); runs without a window use them
// alone, and so never link the drawing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "physics_data/data_files.h"
#include "physics_data/message_text.h"
#include "run_state/clock_reading.h"
#include "run_state/run_state.h"
#include "run_state/scene_geometry.h"
#include "transport/interaction_physics.h"
#include "transport/photon_batch.h"
#include "xray_source/spectrum_model.h"

namespace quentra {

inline constexpr const char* kNoPhotonsMessage = "the tube settings give no photons at or above 5 keV";

// Sets up and warms up the generator, loads the four data files.
// Throws DataFileError; the tables are then left as they were. With
// `loaded` (tables LoadPhysicsTables read before) the folder is not read
// again: the Python module loads a folder once for many runs.
inline void InitSimulation(RunState& s, const PhysicsTables* loaded = nullptr) {
  s.Generator.Rng.SetUp();
  if (s.Generator.UseSeed) s.Generator.Rng.SeedFrom(s.Generator.Seed);
  WarmUp(s.Generator, WarmUpCount(*s.View.ClockPort));
  // Tables read before come without the bytes they were read from.
  std::shared_ptr<LoadedDataFiles> files = loaded ? nullptr : std::make_shared<LoadedDataFiles>();
  PhysicsTables tables = loaded ? *loaded : LoadPhysicsTables(s.SetUp.DataDirectory, files.get());
  PrepareBinCoefficients(tables);
  s.SetUp.Tables = tables;
  s.SetUp.DataFiles = std::move(files);
  s.SetUp.ValueTables = std::make_shared<const GeneratorValueTables>(s.SetUp.Tables);
}

// Zeroes the histogram (bins 1..300) and the five counters, with each empty
// chart of Load and Reset.
inline void ZeroCounts(RunCounts& counts) {
  for (int k = 1; k <= 300; ++k) counts.EnergyHistogram[k] = 0;
  counts.Counters = Counts{};
}

// The stereo view's constants, as Load sets them once.
inline void SetViewConstants(RunView& v) {
  v.EyeOffset = kEyeOffset;
  v.ViewDistance = kViewDistance;
  v.ViewScaleLeft = std::sqrt(15 * 15 + v.ViewDistance * v.ViewDistance);
  v.ViewScaleRight = std::sqrt(15 * 15 + v.ViewDistance * v.ViewDistance);
}

// Load without a window: the view's constants, InitSimulation, the counts
// zeroed, the slow speed and no spectrum fixed; nothing drawn and no entry
// written.
inline void LoadWithoutWindow(RunState& s, const PhysicsTables* loaded = nullptr) {
  SetViewConstants(s.View);
  InitSimulation(s, loaded);
  ZeroCounts(s.Counts);
  s.View.TraceSpeed = 3;
  s.SpectrumReady = 0;
}

// The tube entries as numbers, in the units they are typed in.
struct TubeEntryValues {
  double Voltage = 0;             // kV
  double InherentFiltration = 0;  // mm Al
  double AluminumFilter = 0;      // mm Al
  double CopperFilter = 0;        // mm Cu
  static TubeEntryValues Of(const TubeReadings& tube) {
    return {Reading(tube, TubeEntry::Voltage).Value, Reading(tube, TubeEntry::InherentFiltration).Value,
            Reading(tube, TubeEntry::AluminumFilter).Value, Reading(tube, TubeEntry::CopperFilter).Value};
  }
};

// The entries Load fills in, as the user would type them.
inline TubeReadings DefaultTubeReadings() {
  return {EntryReading::Of("100"), EntryReading::Of("2.5"), EntryReading::Of("1"), EntryReading::Of("0")};
}

// What the tube entries give: the spectrum and the voltage it was computed
// for, or why there is none.
struct SpectrumResult {
  struct Refused {
    TubeFault Fault;
    TubeEntry Entry;
  };
  std::optional<Refused> WhyRefused;
  // The voltage used: 149.5 kV for 150 kV and above. `clamped` says that the
  // clamp applied, also to settings then refused for giving no photons (not
  // to those refused before, for a negative thickness).
  double Voltage = 0;
  bool Clamped = false;
  SpectrumArrays Arrays;  // when not refused
  int TopBin = 0;         // N of the arrays
};

// Computes the spectrum of the tube entries. Settings that are not physical
// (a negative thickness) or give no photons at or above 5 keV come back
// refused.
inline SpectrumResult ComputeSpectrum(const PhysicsTables& tables, const TubeEntryValues& entries) {
  SpectrumResult result;
  TubeSettings tube;
  tube.Voltage = entries.Voltage;
  tube.InherentFiltration = entries.InherentFiltration * 0.1;
  tube.AluminumFilter = entries.AluminumFilter * 0.1;
  tube.CopperFilter = entries.CopperFilter * 0.1;
  result.Voltage = tube.Voltage;
  // Before the clamp, so that refused settings leave every entry as it was.
  if (const auto entry = NegativeFiltration(tube)) {
    result.WhyRefused = SpectrumResult::Refused{TubeFault::NegativeFiltration, *entry};
    return result;
  }
  if (tube.Voltage >= kVoltageClamp) {
    tube.Voltage = kClampedVoltage;
    result.Voltage = kClampedVoltage;
    result.Clamped = true;
  }
  result.TopBin = ComputeSpectrumArrays(tables, tube, result.Arrays);
  if (!SpectrumIsUsable(result.Arrays, result.TopBin)) {
    const NoPhotonsCause cause = WhyNoPhotons(tables, tube);
    result.WhyRefused = SpectrumResult::Refused{cause.Fault, cause.Entry};
  }
  return result;
}

// How the voltage entry reads once clamped.
inline constexpr const char* kClampedVoltageText = "149.5";

// What setting the spectrum up from the tube entries came to.
struct SpectrumSetUp {
  std::optional<TubeRefusal> Refusal;  // quotes the entry's text
  double Voltage = 0;                  // kV used
  bool Clamped = false;                // as in SpectrumResult
};

// Computes the spectrum of the entries and, when usable, takes it over: the
// arrays and the energy bins of the generator's values. Refused settings
// change no spectrum array.
inline SpectrumSetUp TakeOverSpectrum(PhysicsSetUp& setUp, const TubeReadings& tube) {
  // Computed aside and taken over only when usable, so that a batch that is
  // still running never samples from a spectrum without photons.
  const SpectrumResult result = ComputeSpectrum(setUp.Tables, TubeEntryValues::Of(tube));
  SpectrumSetUp outcome{std::nullopt, result.Voltage, result.Clamped};
  if (result.WhyRefused) {
    const EntryReading& entry = Reading(tube, result.WhyRefused->Entry);
    outcome.Refusal = TubeRefusal{result.WhyRefused->Fault, result.WhyRefused->Entry, entry.Text, entry.Value};
    return outcome;
  }
  // Bins 2..N are the spectrum's; the others keep what they held, as they
  // always have (a walk of the energy draw past N would meet them).
  for (int i = 2; i <= result.TopBin; ++i) {
    setUp.SpectrumBins[i] = result.Arrays.Bins[i];
    setUp.SpectrumCdf[i] = result.Arrays.Cdf[i];
    setUp.SpectrumPlot[i] = result.Arrays.Plot[i];
  }
  setUp.SpectrumTopBin = result.TopBin;
  PrepareSpectrumValueBins(setUp);
  return outcome;
}

namespace run_setup_detail {
// A user's text in double quotes, cut to a length that fits a message line,
// with quotes, backslashes and bytes that a terminal would act on escaped;
// a character of several bytes stays whole.
inline std::string QuotedText(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::size_t end = std::min(text.size(), kLongest);
  // Not inside a character of several bytes.
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  // Appended rather than `"\"" + ...`, which GCC 12 takes for an overlapping
  // copy and warns of (-Wrestrict).
  std::string out(1, '"');
  out += EscapeForMessage(text.substr(0, end), '"', true);
  out += '"';
  if (end < text.size()) out += "...";
  return out;
}
}  // namespace run_setup_detail

// A refusal in one line of English, for the headless tool; `entry` is the
// name under which the user gave that entry.
inline std::string DescribeRefusal(const TubeRefusal& refusal, std::string_view entry) {
  if (refusal.Fault != TubeFault::NegativeFiltration) return kNoPhotonsMessage;
  return std::string(entry) + ": the filtration must not be negative, not " +
         run_setup_detail::QuotedText(refusal.Text);
}

}  // namespace quentra
