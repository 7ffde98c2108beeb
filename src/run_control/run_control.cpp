/*
 * Carries out the panel's commands on one shared RunState, from loading through spectrum set-up
 * and photon batches to reset and clear. SpectrumReady ties them together: PrepareSpectrum
 * computes the spectrum from the tube entries and leaves them locked, and Reset drops the flag and
 * unlocks them.
 */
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

void Load(RunState& s, const PhysicsTables* loaded) {
  SetViewConstants(s.View);
  InitSimulation(s, loaded);
  DrawSpectrumFrame(s.View);
  ZeroCounts(s.Counts);
  DrawPhantomScene(s.View);
  Panel& p = *s.View.PanelPort;
  const TubeReadings tube = DefaultTubeReadings();
  for (std::size_t i = 0; i < tube.size(); ++i) p.SetTubeEntry(static_cast<TubeEntry>(i), tube[i].Text);
  p.SetPhotonsPerStart("1");
  for (Counter c : kCounters) p.ShowCount(c, 0);
  p.ShowEnergy("");
  p.SelectSpeedOption(3);
  s.View.TraceSpeed = 3;
  s.SpectrumReady = 0;
}

SpectrumSetUp SetUpSpectrum(RunState& s, const TubeReadings& tube) {
  const SpectrumSetUp setUp = TakeOverSpectrum(s.SetUp, tube);
  // A refusal returns before anything is plotted, so the chart keeps the curve it had.
  if (setUp.Refusal) return setUp;
  PlotSpectrumCurve(s.View, s.SetUp.SpectrumPlot, s.SetUp.SpectrumTopBin);
  RedrawChartBox(s.View);
  return setUp;
}

std::optional<TubeRefusal> ComputeSpectrumFromEntries(RunState& s) {
  Panel& p = *s.View.PanelPort;
  const SpectrumSetUp setUp = SetUpSpectrum(s, p.ReadTubeEntries());
  if (setUp.Clamped) p.SetTubeEntry(TubeEntry::Voltage, kClampedVoltageText);
  return setUp.Refusal;
}

bool PrepareSpectrum(RunState& s) {
  // A finished spectrum is kept: further calls return here without reading the entries, until Load
  // or Reset puts the flag back to 0.
  if (s.SpectrumReady != 0) return true;
  // The entries are locked before they are read. A refusal unlocks them for correction and leaves
  // SpectrumReady at 0, so the next call reads them afresh.
  s.View.PanelPort->EnableTubeEntries(false);
  if (const auto refusal = ComputeSpectrumFromEntries(s)) {
    s.View.PanelPort->EnableTubeEntries(true);
    s.View.PanelPort->RefuseTubeSettings(*refusal);
    return false;
  }
  s.SpectrumReady = 1;
  return true;
}

void Start(RunState& s) {
  // The photon entry is read as the batch begins, so that an edit during a
  // batch counts for the next one.
  StartWith(s, [&s] { RunPhotonBatch(s, s.View.PanelPort->ReadPhotonsPerStart()); });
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
  // Only the lock is lifted: the entries keep their text, and it is Load that writes the default
  // readings.
  s.View.PanelPort->EnableTubeEntries(true);
  for (Counter c : kCounters) s.View.PanelPort->ShowCount(c, 0);
  s.View.PanelPort->ShowEnergy("");
  s.View.PanelPort->SelectSpeedOption(3);
  s.View.TraceSpeed = 3;
}

// Wipes the two pictures and the energy display but leaves the counts, the histogram, the chart
// and SpectrumReady, so the tallies survive, unlike in Reset.
void Clear(RunState& s) {
  s.View.LeftPicture->Clear();
  s.View.RightPicture->Clear();
  s.View.PanelPort->ShowEnergy("");
  DrawPhantomScene(s.View);
}

void Exit(RunState& s) { s.View.HostPort->EndProgram(); }

void SetTraceSpeed(RunState& s, int speed) { s.View.TraceSpeed = speed; }

}  // namespace quentra
