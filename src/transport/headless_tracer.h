#pragma once
// The batch without a window: no drawing, no pauses, no event passes.
// Optionally hands every drawn track point to a sink, reports progress
// every 65536 photons, and gives up when another thread calls it off.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "run_state/counts.h"
#include "run_state/scene_geometry.h"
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
    if (const auto end = ExitLineEnd(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.Dir))
      Point(photon, TrackPointKind::Exit, end->X, end->Y, end->Z, p.Colour);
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
  const std::atomic<bool>* First = nullptr;
  const std::atomic<bool>* Second = nullptr;
  bool Raised() const {
    return (First && First->load(std::memory_order_relaxed)) || (Second && Second->load(std::memory_order_relaxed));
  }
};

// Never calls a batch off: nothing can end it early, so no photon's start
// may unwind it.
struct NoStop {
  static constexpr bool Raised() { return false; }
};

// A tally the tracer may be given as a null pointer (nothing tallied), so
// that every event asks; a tally named without it is never null.
template <class T>
struct MaybeTally {};

namespace tracer_detail {
template <class T>
struct TallyOf {
  using Type = T;
  static constexpr bool kMaybe = false;
};
template <class T>
struct TallyOf<MaybeTally<T>> {
  using Type = T;
  static constexpr bool kMaybe = true;
};
template <class Pointers>
struct FirstOf {
  using Type = std::nullptr_t;
};
template <class First, class... Rest>
struct FirstOf<std::tuple<First, Rest...>> {
  using Type = First;
};
}  // namespace tracer_detail

// The batch's tracer composed from the tallies a run asked for, at compile
// time: each event goes to every tally that observes it (one that has the
// hook: the On* members of ScatterTally and DoseTally), in the order the tallies are listed, through
// calls the compiler inlines, so a tally never asked for costs nothing.
template <class Stop, class... Tallies>
class BasicHeadlessTracer {
 public:
  using Pointers = std::tuple<typename tracer_detail::TallyOf<Tallies>::Type*...>;
  // Never lets anything else run while a batch is under way, so the batch may
  // step the generator ahead of its photons, even when it is called off.
  static constexpr bool kNeverYields = true;
  BasicHeadlessTracer(TrackSink* tracks, ProgressSink* progress, Pointers tallies, Stop stop = {})
      : tracks_(tracks), progress_(progress), tallies_(tallies), stop_(stop) {
    if (!Given(std::index_sequence_for<Tallies...>{}))
      throw std::invalid_argument("this tracer needs every tally it is composed of");
  }
  // A tracer of one tally.
  explicit BasicHeadlessTracer(TrackSink* tracks = nullptr, ProgressSink* progress = nullptr,
                               typename tracer_detail::FirstOf<Pointers>::Type tally = nullptr,
                               Stop stop = {}) requires(sizeof...(Tallies) == 1)
      : BasicHeadlessTracer(tracks, progress, Pointers{tally}, stop) {}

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
    Each([&](auto& t) {
      if constexpr (requires { t.OnStart(E); }) t.OnStart(E);
    });
  }
  void HistogramBar(int) {}
  void ChartBox() {
    Each([&](auto& t) {
      if constexpr (requires { t.OnEndInside(); }) t.OnEndInside();
    });
  }
  void TrackStep(double x, double y, double z, int colour) {
    if (tracks_) tracks_->Point(photon_, TrackPointKind::Step, x, y, z, colour);
    Each([&](auto& t) {
      if constexpr (requires { t.OnStep(x, y, z); }) t.OnStep(x, y, z);
    });
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    if (tracks_) tracks_->Exit(photon_, p, outside);
  }
  void Interacted(Interaction kind) {
    Each([&](auto& t) {
      if constexpr (requires { t.OnInteracted(kind); }) t.OnInteracted(kind);
    });
  }
  void Imparted(double keV) {
    Each([&](auto& t) {
      if constexpr (requires { t.OnImparted(keV); }) t.OnImparted(keV);
    });
  }
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth) {
    Each([&](auto& t) {
      if constexpr (requires { t.OnLeave(p, outside, phantomDepth); }) t.OnLeave(p, outside, phantomDepth);
    });
  }
  // Out of a phantom other than the desktop program's.
  void Leave(const PhotonState& p, const ScenePoint& outside, double phantomDepth, double halfWidth,
             double halfHeight) {
    Each([&](auto& t) {
      if constexpr (requires { t.OnLeave(p, outside, phantomDepth, halfWidth, halfHeight); })
        t.OnLeave(p, outside, phantomDepth, halfWidth, halfHeight);
    });
  }
  void BatchEnd() {
    Each([&](auto& t) {
      if constexpr (requires { t.OnBatchEnd(); }) t.OnBatchEnd();
    });
  }

 private:
  template <std::size_t... I>
  bool Given(std::index_sequence<I...>) const {
    return (... && (tracer_detail::TallyOf<Tallies>::kMaybe || std::get<I>(tallies_) != nullptr));
  }
  template <class F>
  void Each(F&& f) {
    EachAt(f, std::index_sequence_for<Tallies...>{});
  }
  template <class F, std::size_t... I>
  void EachAt(F& f, std::index_sequence<I...>) {
    (Visit<Tallies>(std::get<I>(tallies_), f), ...);
  }
  template <class Tally, class T, class F>
  static void Visit(T* t, F& f) {
    if constexpr (tracer_detail::TallyOf<Tally>::kMaybe) {
      if (t) f(*t);
    } else {
      f(*t);
    }
  }

  TrackSink* tracks_;
  ProgressSink* progress_;
  Pointers tallies_;
  [[no_unique_address]] Stop stop_;
  std::int64_t photon_ = 0;
};

namespace tracer_detail {
// Adds the tallies one by one to the composition: one passed by reference
// always, one passed by pointer when it is not null.
template <class Stop, class... Chosen>
struct Compose {
  template <class Run>
  static void With(TrackSink* tracks, ProgressSink* progress, Stop stop, Run& run, std::tuple<Chosen*...> chosen) {
    BasicHeadlessTracer<Stop, Chosen...> tracer(tracks, progress, chosen, stop);
    run(tracer);
  }
  template <class Run, class Next, class... Rest>
  static void With(TrackSink* tracks, ProgressSink* progress, Stop stop, Run& run, std::tuple<Chosen*...> chosen,
                   Next* next, Rest&&... rest) {
    if (next)
      Compose<Stop, Chosen..., Next>::With(tracks, progress, stop, run, std::tuple_cat(chosen, std::tuple<Next*>(next)),
                                           rest...);
    else Compose<Stop, Chosen...>::With(tracks, progress, stop, run, chosen, rest...);
  }
  template <class Run, class Next, class... Rest>
    requires(!std::is_pointer_v<Next>)
  static void With(TrackSink* tracks, ProgressSink* progress, Stop stop, Run& run, std::tuple<Chosen*...> chosen,
                   Next& next, Rest&&... rest) {
    Compose<Stop, Chosen..., Next>::With(tracks, progress, stop, run, std::tuple_cat(chosen, std::tuple<Next*>(&next)),
                                         rest...);
  }
};
}  // namespace tracer_detail

// Calls run(tracer) with the tracer of the tallies given, in their order: a
// tally passed by reference is always tallied into, one passed by pointer
// when it is not null. Every composition is compiled once, here, so a run
// picks its tracer once and no event asks which tallies it has.
template <class Stop, class Run, class... Tallies>
void WithTracerOf(TrackSink* tracks, ProgressSink* progress, Stop stop, Run&& run, Tallies&&... tallies) {
  tracer_detail::Compose<Stop>::With(tracks, progress, stop, run, std::tuple<>{}, tallies...);
}

// The tracer of a run that nothing calls off, and of one that another thread
// may call off through its stop flags, each with a scatter tally or none.
using HeadlessTracer = BasicHeadlessTracer<NoStop, MaybeTally<ScatterTally>>;
using StoppableTracer = BasicHeadlessTracer<StopFlags, MaybeTally<ScatterTally>>;
static_assert(Tracer<HeadlessTracer>);
static_assert(Tracer<StoppableTracer>);
// The same, with a scatter tally that is never null.
using TallyingTracer = BasicHeadlessTracer<NoStop, ScatterTally>;
using StoppableTallyingTracer = BasicHeadlessTracer<StopFlags, ScatterTally>;
static_assert(Tracer<StoppableTallyingTracer>);

}  // namespace quentra
