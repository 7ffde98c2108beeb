#pragma once
// The photon being followed: one value that the steps of a history pass on.
#include "physics_data/material_registry.h"
#include "physics_data/physics_tables.h"
#include "transport/interaction_physics.h"

namespace quentra {

enum TrackColour { kPrimaryColour = 12, kIncoherentColour = 14, kCoherentColour = 10 };

struct PhotonState {
  double X, Y, Z;  // cm: the entry point, later the latest interaction point
  Direction Dir;
  double E;      // keV
  bool Primary;  // until the first scattering
  // What the photon flies through: the material of the region it is in
  // (transport/block_geometry.h).
  MaterialId Material;
  int Colour;  // a TrackColour: primary, or the kind of the latest scattering
  // The coefficients at MuEnergy: they change only with the energy, so a
  // coherent scattering keeps them.
  Coefficients Mu;
  double MuEnergy;  // keV
};

}  // namespace quentra
