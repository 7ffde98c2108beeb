#pragma once
// The batch without a window: no drawing, no pauses, no event passes.
// Optionally hands every drawn track point to a sink, and reports progress
// every 65536 photons.
#include <cstdint>

#include "control/ports.h"
#include "transport/track_drawing.h"

namespace quentra {

enum class TrackPointKind { Focus, Step, Exit };

class TrackSink {
 public:
  virtual ~TrackSink() = default;
  virtual void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Progress(std::int64_t incident) = 0;
};

class HeadlessTracer {
 public:
  explicit HeadlessTracer(TrackSink* tracks = nullptr, ProgressSink* progress = nullptr)
      : tracks_(tracks), progress_(progress) {}

  void BatchSetUp() {}
  void ShowCount(TextBox box, std::int64_t value) {
    if (box == TextBox::Text5) {
      photon_ = value;
      if (progress_ && (value & 0xFFFF) == 0) progress_->Progress(value);
    }
  }
  void Yield() {}
  void Pause() {}
  void StartTrack() {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Focus, 0, 0, -80, 12);
  }
  void ShowIncidentEnergy(double) {}
  void HistogramBar(int) {}
  void ChartBox() {}
  void TrackStep(double x, double y, double z, int colour) {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Step, x, y, z, colour);
  }
  void ExitLine(const ScenePoint& end, int colour) {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Exit, end.x, end.y, end.z, colour);
  }
  void BatchEnd() {}

 private:
  TrackSink* tracks_;
  ProgressSink* progress_;
  std::int64_t photon_ = 0;
};

}  // namespace quentra
