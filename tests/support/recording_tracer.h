#pragma once
// A tracer for tests that logs every call and keeps the points of each
// photon, with the exit lines ended where the pictures end them.
#include <cstdint>
#include <string>
#include <vector>

#include "run_state/counts.h"
#include "transport/exit_line.h"
#include "transport/photon_state.h"

namespace quentra::test {

struct Point {
  double x, y, z;
  int colour;
};

struct PhotonRecord {
  std::vector<Point> steps, exits;
  bool chartBox = false;
};

// Logs every call, and keeps the points of each photon.
class RecordingTracer {
 public:
  void BatchSetUp() { log.push_back("BatchSetUp"); }
  void StartPhoton(std::int64_t photon) { log.push_back("StartPhoton " + std::to_string(photon)); }
  void ShowCount(Counter counter, std::int64_t value) {
    log.push_back("ShowCount " + std::string(CounterName(counter)) + " " + std::to_string(value));
  }
  void Yield() { log.push_back("Yield"); }
  void Pause() { log.push_back("Pause"); }
  void StartTrack() {
    log.push_back("StartTrack");
    photons.emplace_back();
  }
  void ShowIncidentEnergy(double E) {
    log.push_back("ShowIncidentEnergy");
    energies.push_back(E);
  }
  void HistogramBar(int k) { log.push_back("HistogramBar " + std::to_string(k)); }
  void ChartBox() {
    log.push_back("ChartBox");
    photons.back().chartBox = true;
  }
  void TrackStep(double x, double y, double z, int colour) {
    log.push_back("TrackStep " + std::to_string(colour));
    photons.back().steps.push_back({x, y, z, colour});
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    const auto end = ExitLineEnd(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.dir);
    if (!end) return;
    log.push_back("ExitLine " + std::to_string(p.colour));
    photons.back().exits.push_back({end->x, end->y, end->z, p.colour});
  }
  void BatchEnd() { log.push_back("BatchEnd"); }
  void Interacted(Interaction) {}
  void Imparted(double keV) { imparted.push_back(keV); }
  void Leave(const PhotonState&, const ScenePoint&, double) {}

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& entry : log) n += entry.rfind(prefix, 0) == 0;
    return n;
  }

  std::vector<std::string> log;
  std::vector<PhotonRecord> photons;
  std::vector<double> energies;
  std::vector<double> imparted;  // every imparting, in order
};

}  // namespace quentra::test
