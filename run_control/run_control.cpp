#include "run_control/run_control.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "display/phantom_scene.h"
#include "display/spectrum_chart.h"
#include "display/track_drawing.h"
#include "physics_data/data_files.h"
#include "physics_data/message_text.h"
#include "run_state/clock_reading.h"
#include "run_state/scene_geometry.h"
#include "run_state/text_number.h"
#include "transport/photon_batch.h"
#include "xray_source/spectrum_model.h"

namespace quentra {
namespace {
// A user's text in double quotes, cut to a length that fits a message line,
// with quotes, backslashes and bytes that a terminal would act on escaped;
// a character of several bytes stays whole.
std::string QuotedText(std::string_view text) {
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
}  // namespace

void ZeroCounts(RunCounts& counts) {
  for (int k = 1; k <= 300; ++k) counts.EnergyHistogram[k] = 0;
  counts.Counters = Counts{};
}

void InitSimulation(RunState& s, const PhysicsTables* loaded) {
  s.Generator.Rng.SetUp();
  if (s.Generator.UseSeed) s.Generator.Rng.SeedFrom(s.Generator.Seed);
  WarmUp(s.Generator, WarmUpCount(*s.View.clock));
  // Tables read before come without the bytes they were read from.
  std::shared_ptr<LoadedDataFiles> files = loaded ? nullptr : std::make_shared<LoadedDataFiles>();
  PhysicsTables tables = loaded ? *loaded : LoadPhysicsTables(s.SetUp.DataDirectory, files.get());
  PrepareBinCoefficients(tables);
  s.SetUp.Tables = tables;
  s.SetUp.DataFiles = std::move(files);
  s.SetUp.ValueTables = std::make_shared<const GeneratorValueTables>(s.SetUp.Tables);
}

void Load(RunState& s, const PhysicsTables* loaded) {
  s.View.EyeOffset = kEyeOffset;
  s.View.ViewDistance = kViewDistance;
  s.View.ViewScaleLeft = std::sqrt(15 * 15 + s.View.ViewDistance * s.View.ViewDistance);
  s.View.ViewScaleRight = std::sqrt(15 * 15 + s.View.ViewDistance * s.View.ViewDistance);
  InitSimulation(s, loaded);
  DrawSpectrumFrame(s.View);
  ZeroCounts(s.Counts);
  DrawPhantomScene(s.View);
  Panel& p = *s.View.panel;
  const TubeReadings tube = DefaultTubeReadings();
  for (std::size_t i = 0; i < tube.size(); ++i) p.SetTubeEntry(static_cast<TubeEntry>(i), tube[i].text);
  p.SetPhotonsPerStart("1");
  for (Counter c : kCounters) p.ShowCount(c, 0);
  p.ShowEnergy("");
  p.SelectSpeedOption(3);
  s.View.TraceSpeed = 3;
  s.SpectrumReady = 0;
}

TubeEntryValues TubeEntryValues::Of(const TubeReadings& tube) {
  return {Reading(tube, TubeEntry::Voltage).value, Reading(tube, TubeEntry::InherentFiltration).value,
          Reading(tube, TubeEntry::AluminumFilter).value, Reading(tube, TubeEntry::CopperFilter).value};
}

TubeReadings DefaultTubeReadings() {
  return {EntryReading::Of("100"), EntryReading::Of("2.5"), EntryReading::Of("1"), EntryReading::Of("0")};
}

SpectrumResult ComputeSpectrum(const PhysicsTables& tables, const TubeEntryValues& entries) {
  SpectrumResult result;
  TubeSettings tube;
  tube.Voltage = entries.Voltage;
  tube.InherentFiltration = entries.InherentFiltration * 0.1;
  tube.AluminumFilter = entries.AluminumFilter * 0.1;
  tube.CopperFilter = entries.CopperFilter * 0.1;
  result.voltage = tube.Voltage;
  // Before the clamp, so that refused settings leave every entry as it was.
  if (const auto entry = NegativeFiltration(tube)) {
    result.refused = SpectrumResult::Refused{TubeFault::NegativeFiltration, *entry};
    return result;
  }
  if (tube.Voltage >= kVoltageClamp) {
    tube.Voltage = kClampedVoltage;
    result.voltage = kClampedVoltage;
    result.clamped = true;
  }
  result.topBin = ComputeSpectrumArrays(tables, tube, result.arrays);
  if (!SpectrumIsUsable(result.arrays, result.topBin)) {
    const NoPhotonsCause cause = WhyNoPhotons(tables, tube);
    result.refused = SpectrumResult::Refused{cause.fault, cause.entry};
  }
  return result;
}

SpectrumSetUp SetUpSpectrum(RunState& s, const TubeReadings& tube) {
  // Computed aside and taken over only when usable, so that a batch that is
  // still running never samples from a spectrum without photons.
  const SpectrumResult result = ComputeSpectrum(s.SetUp.Tables, TubeEntryValues::Of(tube));
  SpectrumSetUp setUp{std::nullopt, result.voltage, result.clamped};
  if (result.refused) {
    const EntryReading& entry = Reading(tube, result.refused->entry);
    setUp.refusal = TubeRefusal{result.refused->fault, result.refused->entry, entry.text, entry.value};
    return setUp;
  }
  // Bins 2..N are the spectrum's; the others keep what they held, as they
  // always have (a walk of the energy draw past N would meet them).
  for (int i = 2; i <= result.topBin; ++i) {
    s.SetUp.SpectrumBins[i] = result.arrays.Bins[i];
    s.SetUp.SpectrumCdf[i] = result.arrays.Cdf[i];
    s.SetUp.SpectrumPlot[i] = result.arrays.Plot[i];
  }
  s.SetUp.SpectrumTopBin = result.topBin;
  PrepareSpectrumValueBins(s.SetUp);
  PlotSpectrumCurve(s.View, s.SetUp.SpectrumPlot, result.topBin);
  RedrawChartBox(s.View);
  return setUp;
}

std::optional<TubeRefusal> ComputeSpectrumFromEntries(RunState& s) {
  Panel& p = *s.View.panel;
  const SpectrumSetUp setUp = SetUpSpectrum(s, p.ReadTubeEntries());
  if (setUp.clamped) p.SetTubeEntry(TubeEntry::Voltage, kClampedVoltageText);
  return setUp.refusal;
}

std::string DescribeRefusal(const TubeRefusal& refusal, std::string_view entry) {
  if (refusal.fault != TubeFault::NegativeFiltration) return kNoPhotonsMessage;
  return std::string(entry) + ": the filtration must not be negative, not " + QuotedText(refusal.text);
}

bool PrepareSpectrum(RunState& s) {
  if (s.SpectrumReady != 0) return true;
  s.View.panel->EnableTubeEntries(false);
  if (const auto refusal = ComputeSpectrumFromEntries(s)) {
    s.View.panel->EnableTubeEntries(true);
    s.View.panel->RefuseTubeSettings(*refusal);
    return false;
  }
  s.SpectrumReady = 1;
  return true;
}

void Start(RunState& s) {
  // The photon entry is read as the batch begins, so that an edit during a
  // batch counts for the next one.
  StartWith(s, [&s] { RunPhotonBatch(s, s.View.panel->ReadPhotonsPerStart()); });
}

void Reset(RunState& s) {
  s.View.LeftPicture->Clear();
  s.View.RightPicture->Clear();
  s.View.ChartPicture->Clear();
  DrawSpectrumFrame(s.View);
  ZeroCounts(s.Counts);
  DrawPhantomScene(s.View);
  for (int i = 1; i <= 300; ++i) s.Counts.EnergyHistogram[i] = 0;
  s.SpectrumReady = 0;
  s.View.panel->EnableTubeEntries(true);
  for (Counter c : kCounters) s.View.panel->ShowCount(c, 0);
  s.View.panel->ShowEnergy("");
  s.View.panel->SelectSpeedOption(3);
  s.View.TraceSpeed = 3;
}

void Clear(RunState& s) {
  s.View.LeftPicture->Clear();
  s.View.RightPicture->Clear();
  s.View.panel->ShowEnergy("");
  DrawPhantomScene(s.View);
}

void Exit(RunState& s) { s.View.host->EndProgram(); }

void SetTraceSpeed(RunState& s, int speed) { s.View.TraceSpeed = speed; }

}  // namespace quentra
