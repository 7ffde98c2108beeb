#include "run_control/run_control.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "run_state/clock_reading.h"
#include "run_state/scene_geometry.h"
#include "run_state/text_number.h"
#include "physics_data/data_files.h"
#include "physics_data/message_text.h"
#include "display/phantom_scene.h"
#include "display/track_drawing.h"
#include "transport/photon_batch.h"
#include "display/spectrum_chart.h"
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

void InitSimulation(RunState& s, const PhysicsTables* loaded) {
  s.Rng.SetUp();
  if (s.UseSeed) s.Rng.SeedFrom(s.Seed);
  const int count = WarmUpCount(*s.clock);
  for (int i = 0; i < count; ++i) s.RandomDraws[1] = s.Rng.NextRandom();
  // Tables read before come without the bytes they were read from.
  std::shared_ptr<LoadedDataFiles> files = loaded ? nullptr : std::make_shared<LoadedDataFiles>();
  PhysicsTables tables = loaded ? *loaded : LoadPhysicsTables(s.DataDirectory, files.get());
  PrepareBinCoefficients(tables);
  s.Tables = tables;
  s.DataFiles = std::move(files);
  s.ValueTables = std::make_shared<const GeneratorValueTables>(s.Tables);
}

void Load(RunState& s, const PhysicsTables* loaded) {
  s.EyeOffset = kEyeOffset;
  s.ViewDistance = kViewDistance;
  s.ViewScaleLeft = std::sqrt(15 * 15 + s.ViewDistance * s.ViewDistance);
  s.ViewScaleRight = std::sqrt(15 * 15 + s.ViewDistance * s.ViewDistance);
  InitSimulation(s, loaded);
  DrawSpectrumFrame(s);
  DrawPhantomScene(s);
  Panel& p = *s.panel;
  const TubeReadings tube = DefaultTubeReadings();
  for (std::size_t i = 0; i < tube.size(); ++i) p.SetTubeEntry(static_cast<TubeEntry>(i), tube[i].text);
  p.SetPhotonsPerStart("1");
  for (Counter c : kCounters) p.ShowCount(c, 0);
  p.ShowEnergy("");
  p.SelectSpeedOption(3);
  s.TraceSpeed = 3;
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
  const SpectrumResult result = ComputeSpectrum(s.Tables, TubeEntryValues::Of(tube));
  SpectrumSetUp setUp{std::nullopt, result.voltage, result.clamped};
  if (result.refused) {
    const EntryReading& entry = Reading(tube, result.refused->entry);
    setUp.refusal = TubeRefusal{result.refused->fault, result.refused->entry, entry.text, entry.value};
    return setUp;
  }
  // Bins 2..N are the spectrum's; the others keep what they held, as they
  // always have (a walk of the energy draw past N would meet them).
  for (int i = 2; i <= result.topBin; ++i) {
    s.SpectrumBins[i] = result.arrays.Bins[i];
    s.SpectrumCdf[i] = result.arrays.Cdf[i];
    s.SpectrumPlot[i] = result.arrays.Plot[i];
  }
  s.SpectrumTopBin = result.topBin;
  PrepareSpectrumValueBins(s);
  PlotSpectrumCurve(s, result.topBin);
  RedrawChartBox(s);
  return setUp;
}

std::optional<TubeRefusal> ComputeSpectrumFromEntries(RunState& s) {
  Panel& p = *s.panel;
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
  s.panel->EnableTubeEntries(false);
  if (const auto refusal = ComputeSpectrumFromEntries(s)) {
    s.panel->EnableTubeEntries(true);
    s.panel->RefuseTubeSettings(*refusal);
    return false;
  }
  s.SpectrumReady = 1;
  return true;
}

void Start(RunState& s) {
  // The photon entry is read as the batch begins, so that an edit during a
  // batch counts for the next one.
  StartWith(s, [&s] { RunPhotonBatch(s, s.panel->ReadPhotonsPerStart()); });
}

void Reset(RunState& s) {
  s.Picture1->Clear();
  s.Picture2->Clear();
  s.Picture3->Clear();
  DrawSpectrumFrame(s);
  DrawPhantomScene(s);
  for (int i = 1; i <= 300; ++i) s.EnergyHistogram[i] = 0;
  s.SpectrumReady = 0;
  s.panel->EnableTubeEntries(true);
  for (Counter c : kCounters) s.panel->ShowCount(c, 0);
  s.panel->ShowEnergy("");
  s.panel->SelectSpeedOption(3);
  s.TraceSpeed = 3;
}

void Clear(RunState& s) {
  s.Picture1->Clear();
  s.Picture2->Clear();
  s.panel->ShowEnergy("");
  DrawPhantomScene(s);
}

void Exit(RunState& s) { s.host->EndProgram(); }

void SetTraceSpeed(RunState& s, int speed) { s.TraceSpeed = speed; }

}  // namespace quentra
