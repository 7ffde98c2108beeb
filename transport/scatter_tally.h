#pragma once
// What leaves the phantom, and how: primary or scattered (once incoherently,
// once coherently, or more than once) at the exit face, and what leaves
// through the entrance face and the sides; and the energy left behind. It
// only observes the batch: no random number, no counter.
#include <array>
#include <cstdint>
#include <limits>

#include "transport/interaction_physics.h"

namespace quentra {

enum class ExitFace { Exit, Entrance, Side };

// The face through which the flight from (x, y, z) inside towards (x1, y1, z1)
// outside crosses the surface of the phantom (depth `depth`, half-width
// kPhantomHalfWidth).
ExitFace FaceCrossed(double x, double y, double z, double x1, double y1, double z1, double depth);

struct ScatterTally {
  enum Kind { kPrimary, kSingleIncoherent, kSingleCoherent, kMultiple, kKinds };

  std::int64_t exitFace[kKinds] = {};
  std::int64_t entranceFace = 0;
  std::int64_t sides = 0;
  std::int64_t incident = 0;
  double incidentEnergy = 0;  // keV, summed
  double leavingEnergy = 0;   // keV, summed over photons that left
  // Exit-face photons by kind in 0.5 keV bins (nearest bin energy).
  std::array<std::array<std::int64_t, kKinds>, 301> exitSpectrum{};

  void StartPhoton(double E) {
    ++incident;
    incidentEnergy += E;
    incoherent_ = coherent_ = 0;
  }
  void Interacted(Interaction kind) {
    if (kind == Interaction::Incoherent) ++incoherent_;
    else if (kind == Interaction::Coherent) ++coherent_;
  }
  void Leave(double x, double y, double z, double x1, double y1, double z1, double E, double depth);
  void Add(const ScatterTally& other);

  // Scattered over primary photons at the exit face: +infinity with scatter
  // but no primary, NaN when nothing left there (0/0).
  double ScatterToPrimary() const {
    const std::int64_t scattered = exitFace[kSingleIncoherent] + exitFace[kSingleCoherent] + exitFace[kMultiple];
    if (exitFace[kPrimary] > 0) return double(scattered) / double(exitFace[kPrimary]);
    return scattered > 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  }
  double ImpartedPerPhoton() const { return incident > 0 ? (incidentEnergy - leavingEnergy) / incident : 0.0; }

 private:
  int incoherent_ = 0, coherent_ = 0;
};

}  // namespace quentra
