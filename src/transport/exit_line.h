#pragma once
// Where the drawn last line of a leaving photon ends: the tracks that a run
// writes end their photons there, as the pictures draw them.
#include <optional>

#include "run_state/scene_geometry.h"
#include "transport/photon_state.h"

namespace quentra {

// Where the last line of a photon that leaves from (x0, y0, z0) towards
// (x1, y1, z1) ends, or nothing for flights without a sideways component in
// x or y, or at right angles to the beam. The line runs on in the x-z plane
// until it meets a side of the exit lines' drawing box (scene_geometry.h).
std::optional<ScenePoint> ExitLineEnd(double x0, double y0, double z0, double x1, double y1, double z1,
                                      const Direction& d);

}  // namespace quentra
