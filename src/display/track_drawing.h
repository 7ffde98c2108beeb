#pragma once
// Drawing of photon tracks in both stereo pictures, and the energy read-outs.
#include <cstdint>
#include <optional>

#include "display/projection.h"
#include "run_state/run_state.h"
#include "run_state/scene_geometry.h"
#include "transport/headless_tracer.h"
#include "transport/interaction_physics.h"
#include "transport/photon_state.h"
#include "transport/tracer.h"

namespace quentra {

// The drawing and pacing of the desktop program.
class InteractiveTracer {
 public:
  // Draws into the view; the histogram's bars show the counts.
  InteractiveTracer(RunView& view, const RunCounts& counts) : view_(view), counts_(counts) {}
  void BatchSetUp();
  void StartPhoton(std::int64_t) {}
  void ShowCount(Counter counter, std::int64_t value);
  void Yield();
  void Pause();
  void StartTrack();
  void ShowIncidentEnergy(double E);
  void HistogramBar(int k);
  void ChartBox();
  void TrackStep(double x, double y, double z, int colour);
  void ExitLine(const PhotonState& p, const ScenePoint& outside);
  void Interacted(Interaction) {}
  void Imparted(double) {}
  void Leave(const PhotonState&, const ScenePoint&, double) {}
  void BatchEnd();

 private:
  // A line of the track to `to`, from the photon's last point. Anything that
  // ran while the batch yielded (a Clear, a Reset, a nested batch) may have
  // moved the pen; the line then starts explicitly at that last point, so
  // that no track shows a flight that did not happen.
  static void TrackLine(DrawingSurface& picture, PicturePoint& last, const PicturePoint& to, int colour);

  RunView& view_;
  const RunCounts& counts_;
  PicturePoint focusLeft_{}, focusRight_{};
  // Where the photon's track stands in each picture.
  PicturePoint lastLeft_{}, lastRight_{};
};
static_assert(Tracer<InteractiveTracer>);

// The batch of the desktop program: draws, pauses and yields.
void RunPhotonBatch(RunState& s, double photons);

}  // namespace quentra
