#pragma once
// The batch without a window: no drawing, no pauses, no event passes.
// Optionally hands every drawn track point to a sink, reports progress
// every 65536 photons, and gives up when another thread calls it off.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "run_state/ports.h"
#include "run_state/scene_geometry.h"
#include "transport/photon_state.h"
#include "transport/scatter_tally.h"
#include "transport/tracer.h"

namespace quentra {

enum class TrackPointKind { Focus, Step, Exit };

class TrackSink {
 public:
  virtual ~TrackSink() = default;
  virtual void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) = 0;
  // The photon leaves from its position towards `outside`; the sink works
  // out where its last line ends (ExitLineSink in the display layer).
  virtual void Exit(std::int64_t photon, const PhotonState& p, const ScenePoint& outside) = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Progress(std::int64_t incident) = 0;
};

// Unwinds a batch that was called off (see StopFlags).
struct BatchStopped {};

// Flags another thread may set to call a batch off: once one of them is
// set, the batch gives up when its next photon starts, by throwing
// BatchStopped.
struct StopFlags {
  const std::atomic<bool>* first = nullptr;
  const std::atomic<bool>* second = nullptr;
  bool Raised() const {
    return (first && first->load(std::memory_order_relaxed)) || (second && second->load(std::memory_order_relaxed));
  }
};

// Never calls a batch off: nothing can end it early, so no photon's start
// may unwind it and the batch's own copy of the generator stays in registers.
struct NoStop {
  static constexpr bool Raised() { return false; }
};

template <class Stop>
class BasicHeadlessTracer {
 public:
  // Never lets anything else run while a batch is under way, so the batch may
  // step a copy of the generator of its own, even when it is called off.
  static constexpr bool kNeverYields = true;
  explicit BasicHeadlessTracer(TrackSink* tracks = nullptr, ProgressSink* progress = nullptr,
                               ScatterTally* tally = nullptr, Stop stop = {})
      : tracks_(tracks), progress_(progress), tally_(tally), stop_(stop) {}

  void BatchSetUp() {}
  void StartPhoton(std::int64_t photon) {
    if constexpr (!std::is_same_v<Stop, NoStop>) {
      if (stop_.Raised()) throw BatchStopped{};
    }
    photon_ = photon;
    if (progress_ && (photon & 0xFFFF) == 0) progress_->Progress(photon);
  }
  void ShowCount(Counter, std::int64_t) {}
  void Yield() {}
  void Pause() {}
  void StartTrack() {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Focus, 0, 0, kFocusZ, kPrimaryColour);
  }
  void ShowIncidentEnergy(double E) {
    if (tally_) tally_->StartPhoton(E);
  }
  void HistogramBar(int) {}
  void ChartBox() {
    if (tally_) tally_->EndInside();
  }
  void TrackStep(double x, double y, double z, int colour) {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Step, x, y, z, colour);
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    if (tracks_) tracks_->Exit(photon_, p, outside);
  }
  void Interacted(Interaction kind) {
    if (tally_) tally_->Interacted(kind);
  }
  void Imparted(double keV) {
    if (tally_) tally_->Imparted(keV);
  }
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth) {
    if (tally_) tally_->Leave(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.E, phantomDepth);
  }
  // Out of a phantom other than the desktop program's.
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth, double halfWidth,
             double halfHeight) {
    if (tally_) tally_->Leave(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.E, phantomDepth, halfWidth, halfHeight);
  }
  void BatchEnd() {}

 private:
  TrackSink* tracks_;
  ProgressSink* progress_;
  ScatterTally* tally_;
  [[no_unique_address]] Stop stop_;
  std::int64_t photon_ = 0;
};

// The tracer of a run that nothing calls off, and of one that another thread
// may call off through its stop flags.
using HeadlessTracer = BasicHeadlessTracer<NoStop>;
using StoppableTracer = BasicHeadlessTracer<StopFlags>;
static_assert(Tracer<HeadlessTracer>);
static_assert(Tracer<StoppableTracer>);

}  // namespace quentra
