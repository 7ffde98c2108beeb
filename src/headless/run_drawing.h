#pragma once
// What a run with a picture draws, handed in by the program that shows it.
// The headless library counts and records and draws nothing itself: the
// tool fills this with the display layer's drawing, so that the numbers
// never link the drawing.
#include <cstdint>
#include <memory>
#include <utility>

#include "run_state/counts.h"
#include "run_state/run_state.h"
#include "run_state/scene_geometry.h"
#include "transport/interaction_physics.h"
#include "transport/photon_state.h"
#include "transport/tracer.h"

namespace quentra {

// A tracer behind virtual calls: the drawing of a picture run, paired with
// the run's own tracer. Only a picture run pays the calls, and it draws
// every step anyway.
class TrackDrawing {
 public:
  virtual ~TrackDrawing() = default;
  virtual void BatchSetUp() = 0;
  virtual void StartPhoton(std::int64_t photon) = 0;
  virtual void ShowCount(Counter counter, std::int64_t value) = 0;
  virtual void Yield() = 0;
  virtual void Pause() = 0;
  virtual void StartTrack() = 0;
  virtual void ShowIncidentEnergy(double E) = 0;
  virtual void HistogramBar(int k) = 0;
  virtual void ChartBox() = 0;
  virtual void TrackStep(double x, double y, double z, int colour) = 0;
  virtual void ExitLine(const PhotonState& p, const ScenePoint& outside) = 0;
  virtual void Interacted(Interaction kind) = 0;
  virtual void Imparted(double keV) = 0;
  virtual void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth) = 0;
  virtual void BatchEnd() = 0;
};
static_assert(Tracer<TrackDrawing>);

// Any tracer as a TrackDrawing.
template <Tracer T>
class TrackDrawingOf final : public TrackDrawing {
 public:
  template <class... Args>
  explicit TrackDrawingOf(Args&&... args) : tracer_(std::forward<Args>(args)...) {}
  void BatchSetUp() override { tracer_.BatchSetUp(); }
  void StartPhoton(std::int64_t photon) override { tracer_.StartPhoton(photon); }
  void ShowCount(Counter counter, std::int64_t value) override { tracer_.ShowCount(counter, value); }
  void Yield() override { tracer_.Yield(); }
  void Pause() override { tracer_.Pause(); }
  void StartTrack() override { tracer_.StartTrack(); }
  void ShowIncidentEnergy(double E) override { tracer_.ShowIncidentEnergy(E); }
  void HistogramBar(int k) override { tracer_.HistogramBar(k); }
  void ChartBox() override { tracer_.ChartBox(); }
  void TrackStep(double x, double y, double z, int colour) override { tracer_.TrackStep(x, y, z, colour); }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) override { tracer_.ExitLine(p, outside); }
  void Interacted(Interaction kind) override { tracer_.Interacted(kind); }
  void Imparted(double keV) override { tracer_.Imparted(keV); }
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth) override {
    tracer_.Leave(p, outside, phantomDepth);
  }
  void BatchEnd() override { tracer_.BatchEnd(); }

 private:
  T tracer_;
};

// The drawing of a run with a picture, into the run's view (its stereo
// pictures and chart are the request's), in the order the window draws:
// what Load draws, the spectrum's curve, then the batch's tracks.
class RunDrawing {
 public:
  virtual ~RunDrawing() = default;
  // The empty chart and the phantom scene.
  virtual void DrawLoaded(RunView& view) = 0;
  // The curve of the spectrum the run took over, with the chart's box.
  virtual void DrawSpectrum(RunView& view, const PhysicsSetUp& setUp) = 0;
  // The drawing of the batch's tracks; the histogram's bars show `counts`.
  virtual std::unique_ptr<TrackDrawing> Tracks(RunView& view, const RunCounts& counts) = 0;
};

}  // namespace quentra
