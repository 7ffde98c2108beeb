#pragma once
// The batch without a window: no drawing, no pauses, no event passes.
// Optionally hands every drawn track point to a sink, reports progress
// every 65536 photons, and gives up when another thread calls it off.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "run_state/counts.h"
#include "run_state/scene_geometry.h"
#include "transport/dose_tally.h"
#include "transport/exit_line.h"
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
  // out where its last line ends (ExitLineSink below).
  virtual void Exit(std::int64_t photon, const PhotonState& p, const ScenePoint& outside) = 0;
};

// A track sink whose exit points are the ends of the drawn exit lines.
class ExitLineSink : public TrackSink {
 public:
  void Exit(std::int64_t photon, const PhotonState& p, const ScenePoint& outside) final {
    if (const auto end = ExitLineEnd(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.dir))
      Point(photon, TrackPointKind::Exit, end->x, end->y, end->z, p.colour);
  }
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
// may unwind it.
struct NoStop {
  static constexpr bool Raised() { return false; }
};

// Tallies no dose: the tracer of a run that asked for none compiles to the
// same code as one that knows of no dose at all.
struct NoDose {};

// Whether a tracer may be given no scatter tally (a null pointer: nothing
// tallied) or always has one, so that no event asks.
enum class Tallied { Maybe, Always };

template <class Stop, class Dose = NoDose, Tallied kTallied = Tallied::Maybe>
class BasicHeadlessTracer {
  static constexpr bool kDose = !std::is_same_v<Dose, NoDose>;
  using DosePointer = std::conditional_t<kDose, Dose*, NoDose>;

 public:
  // Never lets anything else run while a batch is under way, so the batch may
  // step the generator ahead of its photons, even when it is called off.
  static constexpr bool kNeverYields = true;
  explicit BasicHeadlessTracer(TrackSink* tracks = nullptr, ProgressSink* progress = nullptr,
                               ScatterTally* tally = nullptr, Stop stop = {}, DosePointer dose = {})
      : tracks_(tracks), progress_(progress), tally_(tally), stop_(stop), dose_(dose) {
    if (kTallied == Tallied::Always && !tally) throw std::invalid_argument("this tracer needs a scatter tally");
  }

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
    if (Tallies()) tally_->StartBinPhoton(E);
    if constexpr (kDose) dose_->StartPhoton();
  }
  void HistogramBar(int) {}
  void ChartBox() {
    if (Tallies()) tally_->EndInside();
    if constexpr (kDose) dose_->EndPhoton();
  }
  void TrackStep(double x, double y, double z, int colour) {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Step, x, y, z, colour);
    if constexpr (kDose) dose_->Step(x, y, z);
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    if (tracks_) tracks_->Exit(photon_, p, outside);
  }
  void Interacted(Interaction kind) {
    if (Tallies()) tally_->Interacted(kind);
  }
  void Imparted(double keV) {
    if (Tallies()) tally_->Imparted(keV);
    if constexpr (kDose) dose_->Imparted(keV);
  }
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth) {
    if (Tallies()) tally_->Leave(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.E, phantomDepth);
    LeaveDose(p, outside, phantomDepth);
  }
  // Out of a phantom other than the desktop program's.
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth, double halfWidth,
             double halfHeight) {
    if (Tallies())
      tally_->Leave(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.E, phantomDepth, halfWidth, halfHeight);
    LeaveDose(p, outside, phantomDepth);
  }
  void BatchEnd() {
    if (Tallies()) tally_->SettleIncidentEnergy();
  }

 private:
  bool Tallies() const {
    if constexpr (kTallied == Tallied::Always) return true;
    else return tally_ != nullptr;
  }
  // The dose tally's share of a leaving photon, whatever the phantom.
  void LeaveDose(const PhotonState& p, const ScenePoint& outside, double phantomDepth) {
    if constexpr (kDose) {
      dose_->Leave(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.E, p.primary, phantomDepth);
      dose_->EndPhoton();
    }
  }

  TrackSink* tracks_;
  ProgressSink* progress_;
  ScatterTally* tally_;
  [[no_unique_address]] Stop stop_;
  [[no_unique_address]] DosePointer dose_;
  std::int64_t photon_ = 0;
};

// The tracer of a run that nothing calls off, and of one that another thread
// may call off through its stop flags.
using HeadlessTracer = BasicHeadlessTracer<NoStop>;
using StoppableTracer = BasicHeadlessTracer<StopFlags>;
static_assert(Tracer<HeadlessTracer>);
static_assert(Tracer<StoppableTracer>);
// The same, with a scatter tally that is never null.
using TallyingTracer = BasicHeadlessTracer<NoStop, NoDose, Tallied::Always>;
using StoppableTallyingTracer = BasicHeadlessTracer<StopFlags, NoDose, Tallied::Always>;
static_assert(Tracer<StoppableTallyingTracer>);
// The same, tallying the dose and the exit image into a DoseTally too
// (neither ever null).
using DoseTracer = BasicHeadlessTracer<NoStop, DoseTally, Tallied::Always>;
using StoppableDoseTracer = BasicHeadlessTracer<StopFlags, DoseTally, Tallied::Always>;
static_assert(Tracer<StoppableDoseTracer>);

}  // namespace quentra
