#pragma once
// What the batch tells the screen. The batch talks to the screen only through
// a Tracer, so that the desktop program draws and pauses while the headless
// tool runs at full speed with the same draws in the same order. A Tracer
// provides:
//   BatchSetUp()                      before the first photon
//   StartPhoton(photon)               photon number `photon` (the incident
//                                     count it raised) starts, before its
//                                     count is shown
//   ShowCount(Counter, value)         a counter changed
//   Yield()                           let the window system run
//   Pause()                           the trace pause
//   StartTrack()                      a new photon at the focus
//   ShowIncidentEnergy(E)
//   HistogramBar(k)                   EnergyHistogram[k] has just grown
//   ChartBox()                        a history ended inside the phantom
//   TrackStep(x, y, z, colour)        a flight to an interaction point
//   ExitLine(photon, outside)         a leaving photon's last line, after
//                                     its counter; where it ends is the
//                                     drawing's business
//   Interacted(kind)                  an interaction was chosen and counted
//   Imparted(E)                       the interaction left E keV in the
//                                     phantom: all of an absorbed photon's
//                                     energy, an incoherent scattering's
//                                     loss, what a photon cut off after a
//                                     scattering has left
//   Leave(photon, outside, depth)     the photon leaves from its position
//                                     towards the outside point, out of the
//                                     phantom of that depth
//   BatchEnd()                        after the last photon
// StartPhoton, Interacted, Imparted and Leave observe only; the desktop
// program ignores them.
#include <concepts>
#include <cstdint>

#include "run_state/counts.h"
#include "run_state/scene_geometry.h"
#include "transport/interaction_physics.h"
#include "transport/photon_state.h"

namespace quentra {

template <class T>
concept Tracer = requires(T& t, Counter counter, std::int64_t value, double E, int k, double x, double y, double z,
                          int colour, const ScenePoint& point, Interaction kind, const PhotonState& photon,
                          double depth) {
  t.BatchSetUp();
  t.StartPhoton(value);
  t.ShowCount(counter, value);
  t.Yield();
  t.Pause();
  t.StartTrack();
  t.ShowIncidentEnergy(E);
  t.HistogramBar(k);
  t.ChartBox();
  t.TrackStep(x, y, z, colour);
  t.ExitLine(photon, point);
  t.Interacted(kind);
  t.Imparted(E);
  t.Leave(photon, point, depth);
  t.BatchEnd();
};

}  // namespace quentra
