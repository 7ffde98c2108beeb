#pragma once
// Drawing of photon tracks in both stereo pictures, and the energy read-outs.
#include <optional>

#include "control/run_state.h"
#include "stereo/projection.h"
#include "transport/interaction_physics.h"

namespace quentra {

struct ScenePoint {
  double x, y, z;
};

// Drawing box for exit lines, cm: the last line of a leaving photon runs on
// in the x-z plane until it meets x = +-25, z = -20 or z = 30.
inline constexpr double kExitBoxHalfWidth = 25.0;
inline constexpr double kExitBoxTop = -20.0;
inline constexpr double kExitBoxBottom = 30.0;

// Where the last line of a photon that leaves from (x0, y0, z0) towards
// (x1, y1, z1) ends, or nothing for flights without a sideways component in
// x or y, or at right angles to the beam.
std::optional<ScenePoint> ExitLineEnd(double x0, double y0, double z0, double x1, double y1, double z1,
                                      const Direction& d);

// The drawing and pacing of the desktop program.
class InteractiveTracer {
 public:
  explicit InteractiveTracer(RunState& s) : s_(s) {}
  void BatchSetUp();
  void ShowCount(TextBox box, std::int64_t value);
  void Yield();
  void Pause();
  void StartTrack();
  void ShowIncidentEnergy(double E);
  void HistogramBar(int k);
  void ChartBox();
  void TrackStep(double x, double y, double z, int colour);
  void ExitLine(const ScenePoint& end, int colour);
  void Interacted(Interaction) {}
  void Leave(double, double, double, double, double, double, double, bool) {}
  void BatchEnd();

 private:
  RunState& s_;
  PicturePoint focusLeft_{}, focusRight_{};
};

}  // namespace quentra
