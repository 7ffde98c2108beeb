/*
 * Turns a batch's calls into a text log in call order, and keeps the numbers beside it for tests
 * to compare. StartTrack opens a photon's record, and chart boxes, track steps and exit lines go
 * to the latest one, so it must come before them. Imparted energies go only to their own list,
 * while Interacted and Leave record nothing.
 */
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
  double X, Y, Z;
  int Colour;
};

struct PhotonRecord {
  std::vector<Point> Steps, Exits;
  bool ChartBox = false;
};

// Logs every call, and keeps the points of each photon.
class RecordingTracer {
 public:
  void BatchSetUp() { Log.push_back("BatchSetUp"); }
  void StartPhoton(std::int64_t photon) { Log.push_back("StartPhoton " + std::to_string(photon)); }
  void ShowCount(Counter counter, std::int64_t value) {
    Log.push_back("ShowCount " + std::string(CounterName(counter)) + " " + std::to_string(value));
  }
  void Yield() { Log.push_back("Yield"); }
  void Pause() { Log.push_back("Pause"); }
  void StartTrack() {
    Log.push_back("StartTrack");
    Photons.emplace_back();
  }
  void ShowIncidentEnergy(double E) {
    Log.push_back("ShowIncidentEnergy");
    Energies.push_back(E);
  }
  void HistogramBar(int k) { Log.push_back("HistogramBar " + std::to_string(k)); }
  void ChartBox() {
    Log.push_back("ChartBox");
    Photons.back().ChartBox = true;
  }
  void TrackStep(double x, double y, double z, int colour) {
    Log.push_back("TrackStep " + std::to_string(colour));
    Photons.back().Steps.push_back({x, y, z, colour});
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    const auto end = ExitLineEnd(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.Dir);
    // An exit line without an end leaves neither a log entry nor a point, so the two stay in step.
    if (!end) return;
    Log.push_back("ExitLine " + std::to_string(p.Colour));
    Photons.back().Exits.push_back({end->X, end->Y, end->Z, p.Colour});
  }
  void BatchEnd() { Log.push_back("BatchEnd"); }
  void Interacted(Interaction) {}
  void Imparted(double keV) { ImpartedKeV.push_back(keV); }
  void Leave(const PhotonState&, const ScenePoint&, double) {}

  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 matches only at the start of an entry, and each match adds 1.
    // "ShowCount" takes in every counter, and "StartPhoton 1" also counts "StartPhoton 10".
    for (const std::string& entry : Log) n += entry.rfind(prefix, 0) == 0;
    return n;
  }

  std::vector<std::string> Log;
  std::vector<PhotonRecord> Photons;
  std::vector<double> Energies;
  std::vector<double> ImpartedKeV;  // every imparting, in order
};

}  // namespace quentra::test
