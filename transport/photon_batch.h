#pragma once
// One Start's batch of photon histories: each photon leaves the focus 80 cm
// above the phantom with an energy drawn from the tube spectrum, enters at a
// random point of the 20 x 20 cm field, and is followed flight by flight
// until it is absorbed, drops below 5 keV or leaves the phantom.
//
// The batch talks to the screen only through a Tracer, so that the desktop
// program draws and pauses while the headless tool runs at full speed with
// the same draws in the same order. A Tracer provides:
//   BatchSetUp()                      before the first photon
//   ShowCount(TextBox, value)         a counter changed
//   Yield()                           let the window system run
//   Pause()                           the trace pause
//   StartTrack()                      a new photon at the focus
//   ShowIncidentEnergy(E)
//   HistogramBar(k)                   EnergyHistogram[k] has just grown
//   ChartBox()                        a history ended inside the phantom
//   TrackStep(x, y, z, colour)        a flight to an interaction point
//   ExitLine(end, colour)             a leaving photon's last line
//   Interacted(kind)                  an interaction was chosen and counted
//   Leave(x, y, z, x1, y1, z1, E, primary)
//                                     the photon leaves from (x, y, z)
//                                     towards the outside point (x1, y1, z1)
//   BatchEnd()                        after the last photon
// The last two observe only; the desktop program ignores them.
#include <algorithm>
#include <cmath>

#include "control/run_state.h"
#include "control/text_number.h"
#include "numerics/table_search.h"
#include "transport/interaction_physics.h"
#include "transport/track_drawing.h"

namespace quentra {

inline constexpr double kEnergyCutoff = 5.0;  // keV
static_assert(kEnergyCutoff == kLowestScatterEnergy, "the load checks cover the energies that can scatter");
inline constexpr double kFocusSurfaceDistance = 80.0;
inline constexpr double kFieldSize = 20.0;
inline constexpr double kPhantomHalfWidth = 15.0;

enum TrackColour { kPrimaryColour = 12, kIncoherentColour = 14, kCoherentColour = 10 };

// The bin drawn for a uniform number r: the first whose cumulative value is
// not below r (a tie stays in its bin), searched no further than bin 300.
inline int SpectrumBinFor(const std::array<double, 301>& cdf, double r) {
  return WalkUp<FirstNotBelow>(cdf, 1, 300, r);
}

// The same bin, found by bisection over bins 1..top when the table is known
// not to fall there (a computed spectrum, top = its N) and r is not above
// its top; else by the walk.
inline int SpectrumBinFor(const std::array<double, 301>& cdf, double r, int top) {
  if (top < 1 || top > 300 || !(r <= cdf[top])) return SpectrumBinFor(cdf, r);
  return SearchUp<FirstNotBelow>(cdf, 1, top + 1, r);
}

template <class Source, class Tracer>
void RunPhotonHistory(RunState& s, DrawSlots<Source>& draw, Tracer& tracer) {
  const PhysicsTables& tables = s.Tables;
  ++s.IncidentCount;
  tracer.ShowCount(TextBox::Text5, s.IncidentCount);
  int colour = kPrimaryColour;
  bool primary = true;
  tracer.StartTrack();
  tracer.Pause();

  int k;
  double E;
  do {
    k = SpectrumBinFor(s.SpectrumCdf, draw.Draw(1), s.SpectrumTopBin);
    E = k * 0.5;
  } while (!(E >= kEnergyCutoff));
  tracer.ShowIncidentEnergy(E);
  tracer.Yield();
  ++s.EnergyHistogram[k];
  tracer.HistogramBar(k);

  const double r1 = draw.Draw(1);
  const double r2 = draw.Draw(2);
  double x = kFieldSize * (0.5 - r1);
  double y = kFieldSize * (0.5 - r2);
  double z = 0;
  // Direction from the focus through the entry point.
  const double rho2 = x * x + y * y;
  const double focusDistance = std::sqrt(rho2 + 6400);
  const double rho = std::sqrt(rho2);
  Direction dir{rho / focusDistance, kFocusSurfaceDistance / focusDistance, y / rho, x / rho};

  // Coefficients change only with the energy: a coherent scattering keeps
  // them, and every photon starts on a bin energy.
  Coefficients mu = tables.BinCoefficientsReady ? tables.BinCoefficients[k] : TissueCoefficients(tables, E);
  double muEnergy = E;
  for (;;) {
    if (E < kEnergyCutoff) {
      tracer.ChartBox();
      return;
    }
    if (E != muEnergy) {
      mu = TissueCoefficients(tables, E);
      muEnergy = E;
    }
    const FreePath path = SampleFreePath(draw, mu.total);
    const double s1 = path.length;
    const double x1 = x + (s1 * dir.sinTheta) * dir.cosPhi;
    const double y1 = y + (s1 * dir.sinTheta) * dir.sinPhi;
    const double z1 = z + s1 * dir.cosTheta;
    if (!(std::fabs(x1) <= kPhantomHalfWidth && std::fabs(y1) <= kPhantomHalfWidth && z1 >= 0 &&
          z1 <= s.PhantomDepth)) {
      tracer.Leave(x, y, z, x1, y1, z1, E, primary);
      if (primary) {
        ++s.TransmittedCount;
        tracer.ShowCount(TextBox::Text10, s.TransmittedCount);
        tracer.Yield();
      }
      if (const auto end = ExitLineEnd(x, y, z, x1, y1, z1, dir)) tracer.ExitLine(*end, colour);
      return;
    }
    tracer.TrackStep(x1, y1, z1, colour);
    tracer.Yield();
    tracer.Pause();
    x = x1;
    y = y1;
    z = z1;

    Scatter scatter;
    const Interaction kind = ChooseInteraction(path.r2, mu.pe, mu.pc);
    tracer.Interacted(kind);
    switch (kind) {
      case Interaction::Photoelectric:
        ++s.PhotoelectricCount;
        tracer.ShowCount(TextBox::Text7, s.PhotoelectricCount);
        tracer.Yield();
        E = 0;
        continue;
      case Interaction::Incoherent:
        ++s.IncoherentCount;
        tracer.ShowCount(TextBox::Text9, s.IncoherentCount);
        tracer.Yield();
        colour = kIncoherentColour;
        scatter = SampleIncoherentScatter(tables, s.Pi, draw, E);
        break;
      case Interaction::Coherent:
      default:
        ++s.CoherentCount;
        tracer.ShowCount(TextBox::Text8, s.CoherentCount);
        tracer.Yield();
        colour = kCoherentColour;
        scatter = SampleCoherentScatter(tables, draw, E);
        break;
    }
    E = scatter.energy;
    primary = false;
    if (E < kEnergyCutoff) {
      // Too little energy left to follow: counted as absorbed here.
      ++s.PhotoelectricCount;
      tracer.ShowCount(TextBox::Text7, s.PhotoelectricCount);
      tracer.Yield();
      continue;
    }
    dir = RotateDirection(draw, s.Pi, dir, scatter.cosTheta, scatter.sinTheta);
  }
}

// The batch with a given uniform-number source and tracer.
template <class Source, class Tracer>
void RunPhotonBatchWith(RunState& s, Source& source, Tracer& tracer) {
  s.PhantomDepth = 20.0;
  // A double, not rounded: 2.7 sends two photons, anything below 1 none.
  const double n = TextToNumber(s.panel->GetText(TextBox::Text6));
  tracer.BatchSetUp();
  DrawSlots<Source> draw(source, s.RandomDraws);
  double i = 1;
  while (i <= n) {
    i = i + 1;
    RunPhotonHistory(s, draw, tracer);
  }
  tracer.BatchEnd();
}

// The batch of the desktop program: draws, pauses and yields.
void RunPhotonBatch(RunState& s);

}  // namespace quentra
