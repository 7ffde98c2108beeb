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
constexpr TextBox kTubeEntries[] = {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4};
constexpr TextBox kCounterBoxes[] = {TextBox::Text5, TextBox::Text7, TextBox::Text8, TextBox::Text9,
                                     TextBox::Text10};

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
  p.SetText(TextBox::Text1, "100");
  p.SetText(TextBox::Text2, "2.5");
  p.SetText(TextBox::Text3, "1");
  p.SetText(TextBox::Text4, "0");
  p.SetText(TextBox::Text5, "0");
  p.SetText(TextBox::Text6, "1");
  p.SetText(TextBox::Text7, "0");
  p.SetText(TextBox::Text8, "0");
  p.SetText(TextBox::Text9, "0");
  p.SetText(TextBox::Text10, "0");
  p.SetText(TextBox::Text13, "");
  p.SetText(TextBox::Text14, "");
  p.SelectSpeedOption(3);
  s.TraceSpeed = 3;
  s.SpectrumReady = 0;
}

std::optional<TubeRefusal> ComputeSpectrum(RunState& s) {
  Panel& p = *s.panel;
  std::array<std::string, 4> texts;
  std::array<double, 4> values{};
  for (std::size_t i = 0; i < 4; ++i) {
    texts[i] = p.GetText(kTubeEntries[i]);
    values[i] = TextToNumber(texts[i]);
  }
  auto refusal = [&](TubeFault fault, TubeEntry entry) {
    const auto i = static_cast<std::size_t>(entry);
    return TubeRefusal{fault, entry, texts[i], values[i]};
  };

  TubeSettings tube;
  tube.Voltage = values[0];
  tube.InherentFiltration = values[1] * 0.1;
  tube.AluminumFilter = values[2] * 0.1;
  tube.CopperFilter = values[3] * 0.1;
  // Before the clamp, so that refused settings leave every entry as it was.
  if (const auto entry = NegativeFiltration(tube)) return refusal(TubeFault::NegativeFiltration, *entry);
  if (tube.Voltage >= kVoltageClamp) {
    p.SetText(TextBox::Text1, "149.5");
    tube.Voltage = kClampedVoltage;
  }

  // Computed aside and taken over only when usable, so that a batch that is
  // still running never samples from a spectrum without photons.
  SpectrumArrays spectrum{s.SpectrumBins, s.SpectrumCdf, s.SpectrumPlot};
  const int n = ComputeSpectrumArrays(s.Tables, tube, spectrum);
  if (!SpectrumIsUsable(spectrum, n)) {
    const NoPhotonsCause cause = WhyNoPhotons(s.Tables, tube);
    return refusal(cause.fault, cause.entry);
  }
  s.SpectrumBins = spectrum.Bins;
  s.SpectrumCdf = spectrum.Cdf;
  s.SpectrumPlot = spectrum.Plot;
  s.SpectrumTopBin = n;
  PrepareSpectrumValueBins(s);
  PlotSpectrumCurve(s, n);
  RedrawChartBox(s);
  return std::nullopt;
}

std::string DescribeRefusal(const TubeRefusal& refusal, std::string_view entry) {
  if (refusal.fault != TubeFault::NegativeFiltration) return kNoPhotonsMessage;
  return std::string(entry) + ": the filtration must not be negative, not " + QuotedText(refusal.text);
}

bool PrepareSpectrum(RunState& s) {
  if (s.SpectrumReady != 0) return true;
  for (TextBox box : kTubeEntries) s.panel->SetEnabled(box, false);
  if (const auto refusal = ComputeSpectrum(s)) {
    for (TextBox box : kTubeEntries) s.panel->SetEnabled(box, true);
    s.panel->RefuseTubeSettings(*refusal);
    return false;
  }
  s.SpectrumReady = 1;
  return true;
}

void Start(RunState& s) {
  StartWith(s, [&s] { RunPhotonBatch(s); });
}

void Reset(RunState& s) {
  s.Picture1->Clear();
  s.Picture2->Clear();
  s.Picture3->Clear();
  DrawSpectrumFrame(s);
  DrawPhantomScene(s);
  for (int i = 1; i <= 300; ++i) s.EnergyHistogram[i] = 0;
  s.SpectrumReady = 0;
  for (TextBox box : kTubeEntries) s.panel->SetEnabled(box, true);
  for (TextBox box : kCounterBoxes) s.panel->SetText(box, "0");
  s.panel->SetText(TextBox::Text13, "");
  s.panel->SetText(TextBox::Text14, "");
  s.panel->SelectSpeedOption(3);
  s.TraceSpeed = 3;
}

void Clear(RunState& s) {
  s.Picture1->Clear();
  s.Picture2->Clear();
  s.panel->SetText(TextBox::Text13, "");
  s.panel->SetText(TextBox::Text14, "");
  DrawPhantomScene(s);
}

void Exit(RunState& s) { s.host->EndProgram(); }

void SetTraceSpeed(RunState& s, int speed) { s.TraceSpeed = speed; }

}  // namespace quentra
