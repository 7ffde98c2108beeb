#include "transport/headless_tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "transport/tracer_pair.h"

namespace quentra {
namespace {

struct PointSink : TrackSink {
  void Point(std::int64_t photon, TrackPointKind, double, double, double, int) override { Photons.push_back(photon); }
  void Exit(std::int64_t photon, const PhotonState&, const ScenePoint&) override { Photons.push_back(photon); }
  std::vector<std::int64_t> Photons;
};

struct ProgressLog : ProgressSink {
  void Progress(std::int64_t incident) override { Reports.push_back(incident); }
  std::vector<std::int64_t> Reports;
};

// Track points and progress follow the photon the tracer is told of, not
// what a read-out shows.
TEST(HeadlessTracer, NumbersPointsAndProgressByTheStartedPhoton) {
  PointSink tracks;
  ProgressLog progress;
  HeadlessTracer tracer(&tracks, &progress);
  tracer.ShowCount(Counter::Incident, 65536);
  tracer.StartTrack();
  EXPECT_TRUE(progress.Reports.empty());
  for (const std::int64_t photon : {65535, 65536, 65537, 131072}) {
    tracer.StartPhoton(photon);
    tracer.ShowCount(Counter::Incident, 1);
    tracer.StartTrack();
    tracer.TrackStep(0, 0, 1, 10);
    tracer.ExitLine(PhotonState{}, ScenePoint{});
  }
  EXPECT_EQ(tracks.Photons, (std::vector<std::int64_t>{0, 65535, 65535, 65535, 65536, 65536, 65536, 65537, 65537, 65537,
                                                       131072, 131072, 131072}));
  EXPECT_EQ(progress.Reports, (std::vector<std::int64_t>{65536, 131072}));
}

// A batch that is called off stops when its next photon starts, whichever
// flag was raised and whatever the read-outs show meanwhile.
TEST(StoppableTracer, StopsAtTheNextPhotonOnceAFlagIsRaised) {
  std::atomic<bool> stop{false}, alsoStop{false};
  StoppableTracer tracer(nullptr, nullptr, nullptr, StopFlags{&stop, &alsoStop});
  tracer.StartPhoton(1);
  // Each round raises one flag and lowers it again at the end, so each flag is shown to stop the
  // batch on its own.
  for (std::atomic<bool>* which : {&stop, &alsoStop}) {
    *which = true;
    // These two calls must pass with the flag already raised; an exception from either would end
    // the test before the expected one at StartPhoton.
    tracer.ShowCount(Counter::Incident, 2);
    tracer.StartTrack();
    EXPECT_THROW(tracer.StartPhoton(2), BatchStopped);
    *which = false;
  }
  // The same tracer accepts a photon again once both flags are down, so an earlier stop is not
  // remembered.
  tracer.StartPhoton(2);
  // A null flag counts as not raised, and the other flag is down by now, so this photon starts
  // without an exception.
  StoppableTracer unstoppable(nullptr, nullptr, nullptr, StopFlags{nullptr, &alsoStop});
  unstoppable.StartPhoton(3);
}

// A tracer that never asks whether it has a tally refuses to be made
// without one, and tallies what it is told, the incident energy once the
// batch ends.
TEST(TallyingTracer, NeedsATallyAndTalliesWithoutAsking) {
  EXPECT_THROW(TallyingTracer(nullptr, nullptr, nullptr), std::invalid_argument);
  EXPECT_THROW(StoppableTallyingTracer(nullptr, nullptr, nullptr, StopFlags{}), std::invalid_argument);
  ScatterTally tally;
  TallyingTracer tracer(nullptr, nullptr, &tally);
  PhotonState p;
  p.X = p.Y = 0;
  p.Z = 10;
  p.E = 59.5;
  tracer.StartPhoton(1);
  tracer.ShowIncidentEnergy(60);
  tracer.Interacted(Interaction::Incoherent);
  tracer.Imparted(0.5);
  tracer.Leave(p, ScenePoint{0, 0, 30}, 20);
  tracer.StartPhoton(2);
  tracer.ShowIncidentEnergy(30);
  tracer.Imparted(30);
  tracer.ChartBox();
  tracer.BatchEnd();
  EXPECT_EQ(tally.Incident, 2);
  EXPECT_EQ(tally.ExitFace[ScatterTally::kSingleIncoherent], 1);
  EXPECT_TRUE(tally.IncidentEnergy.Total == static_cast<EnergySum::Units>(90) << 60);
  EXPECT_TRUE(tally.ImpartedUnits == static_cast<ScatterTally::Units>(30.5 * 0x1p24));
}

// A tally of a test's own: it observes the hooks it declares, each into a
// log shared with the others, tagged with its name.
template <bool kSteps>
struct HookLog {
  std::string Name;
  std::vector<std::string>* Log;
  void OnStart(double E) { Log->push_back(Name + " start " + std::to_string(static_cast<int>(E))); }
  void OnStep(double x, double y, double z) requires kSteps {
    Log->push_back(Name + " step " + std::to_string(static_cast<int>(x + y + z)));
  }
  void OnEndInside() { Log->push_back(Name + " inside"); }
  void OnLeave(const PhotonState&, const ScenePoint&, double depth) {
    Log->push_back(Name + " leave " + std::to_string(static_cast<int>(depth)));
  }
  void OnLeave(const PhotonState&, const ScenePoint&, double, double halfWidth, double) {
    Log->push_back(Name + " leave box " + std::to_string(static_cast<int>(halfWidth)));
  }
};

// A run's tracer is composed of the tallies it is given: each event reaches
// every one that observes it, in the order given; a tally given by a null
// pointer is left out of the composition, one given by reference never,
// and a composed tracer refuses a null tally.
TEST(WithTracerOf, ComposesTheTracerOfTheTalliesGiven) {
  std::vector<std::string> log;
  HookLog<true> first{"first", &log};
  HookLog<false> second{"second", &log};
  HookLog<true> third{"third", &log};
  HookLog<false>* const noSecond = nullptr;
  HookLog<true>* const noFirst = nullptr;
  const auto events = [](auto& tracer) {
    tracer.StartPhoton(1);
    tracer.ShowIncidentEnergy(60);
    tracer.TrackStep(1, 2, 3, 10);
    tracer.Interacted(Interaction::Coherent);
    tracer.Imparted(2);
    tracer.Leave(PhotonState{}, ScenePoint{}, 20);
    tracer.Leave(PhotonState{}, ScenePoint{}, 20, 15, 10);
    tracer.ChartBox();
    tracer.BatchEnd();
  };
  int runs = 0;
  bool composed = false;  // of the tallies given, and of them alone
  WithTracerOf(
      nullptr, nullptr, NoStop{},
      [&](auto& tracer) {
        composed = std::is_same_v<std::remove_reference_t<decltype(tracer)>,
                                  BasicHeadlessTracer<NoStop, HookLog<true>, HookLog<false>, HookLog<true>>>;
        ++runs;
        events(tracer);
      },
      first, &second, noSecond, &third);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(composed);
  EXPECT_EQ(log, (std::vector<std::string>{"first start 60", "second start 60", "third start 60", "first step 6",
                                           "third step 6", "first leave 20", "second leave 20", "third leave 20",
                                           "first leave box 15", "second leave box 15", "third leave box 15",
                                           "first inside", "second inside", "third inside"}));

  log.clear();
  composed = false;
  std::atomic<bool> stop{false};
  WithTracerOf(
      nullptr, nullptr, StopFlags{&stop},
      [&](auto& tracer) {
        composed =
            std::is_same_v<std::remove_reference_t<decltype(tracer)>, BasicHeadlessTracer<StopFlags, HookLog<false>>>;
        events(tracer);
        stop = true;
        EXPECT_THROW(tracer.StartPhoton(2), BatchStopped);
      },
      noFirst, second);
  EXPECT_EQ(log,
            (std::vector<std::string>{"second start 60", "second leave 20", "second leave box 15", "second inside"}));

  using Both = BasicHeadlessTracer<NoStop, HookLog<true>, HookLog<false>>;
  static_assert(Tracer<Both>);
  EXPECT_THROW(Both(nullptr, nullptr, Both::Pointers{&first, nullptr}), std::invalid_argument);
  EXPECT_NO_THROW(
      (BasicHeadlessTracer<NoStop, HookLog<true>, MaybeTally<HookLog<false>>>(nullptr, nullptr, {&first, nullptr})));
}

// Logs each call by name, with what it was given.
struct CallLog {
  std::vector<std::string> Log;
  void Add(std::string call) { Log.push_back(std::move(call)); }
  void BatchSetUp() { Add("BatchSetUp"); }
  void StartPhoton(std::int64_t photon) { Add("StartPhoton " + std::to_string(photon)); }
  void ShowCount(Counter, std::int64_t value) { Add("ShowCount " + std::to_string(value)); }
  void Yield() { Add("Yield"); }
  void Pause() { Add("Pause"); }
  void StartTrack() { Add("StartTrack"); }
  void ShowIncidentEnergy(double E) { Add("ShowIncidentEnergy " + std::to_string(E)); }
  void HistogramBar(int k) { Add("HistogramBar " + std::to_string(k)); }
  void ChartBox() { Add("ChartBox"); }
  void TrackStep(double x, double y, double z, int colour) {
    Add("TrackStep " + std::to_string(x + y + z) + " " + std::to_string(colour));
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    Add("ExitLine " + std::to_string(p.Colour) + " " + std::to_string(outside.Z));
  }
  void Interacted(Interaction) { Add("Interacted"); }
  void Imparted(double keV) { Add("Imparted " + std::to_string(keV)); }
  void Leave(const PhotonState&, const ScenePoint&, double depth) { Add("Leave " + std::to_string(depth)); }
  void BatchEnd() { Add("BatchEnd"); }
};

// Every call reaches both tracers, the first before the second.
TEST(TracerPair, ForwardsEachCallToBothInOrder) {
  CallLog first, second;
  TracerPair both(first, second);
  PhotonState photon;
  photon.Colour = 12;
  both.BatchSetUp();
  both.StartPhoton(7);
  both.ShowCount(Counter::Incident, 7);
  both.Yield();
  both.Pause();
  both.StartTrack();
  both.ShowIncidentEnergy(42.5);
  both.HistogramBar(85);
  both.TrackStep(1, 2, 3, 10);
  both.Interacted(Interaction::Coherent);
  both.Imparted(12.5);
  both.ExitLine(photon, ScenePoint{0, 0, 30});
  both.Leave(photon, ScenePoint{0, 0, 30}, 20);
  both.ChartBox();
  both.BatchEnd();
  const std::vector<std::string> expected = {"BatchSetUp",
                                             "StartPhoton 7",
                                             "ShowCount 7",
                                             "Yield",
                                             "Pause",
                                             "StartTrack",
                                             "ShowIncidentEnergy 42.500000",
                                             "HistogramBar 85",
                                             "TrackStep 6.000000 10",
                                             "Interacted",
                                             "Imparted 12.500000",
                                             "ExitLine 12 30.000000",
                                             "Leave 20.000000",
                                             "ChartBox",
                                             "BatchEnd"};
  EXPECT_EQ(first.Log, expected);
  EXPECT_EQ(second.Log, expected);

  // A first tracer that throws stops the call before the second hears of it.
  std::atomic<bool> stop{true};
  StoppableTracer stopped(nullptr, nullptr, nullptr, StopFlags{&stop});
  CallLog after;
  TracerPair stopFirst(stopped, after);
  EXPECT_THROW(stopFirst.StartPhoton(1), BatchStopped);
  EXPECT_TRUE(after.Log.empty());
}

// The batch steps the generator ahead only when nothing can yield.
TEST(TracerPair, NeverYieldsOnlyWhenNeitherTracerYields) {
  // These checks are settled at compile time. CallLog is tried on either side of the pair, because
  // one tracer that may yield is enough to make the whole pair yielding.
  static_assert(Tracer<TracerPair<HeadlessTracer, CallLog>>);
  static_assert(NeverYieldingTracer<TracerPair<HeadlessTracer, HeadlessTracer>>);
  static_assert(!NeverYieldingTracer<TracerPair<HeadlessTracer, CallLog>>);
  static_assert(!NeverYieldingTracer<TracerPair<CallLog, HeadlessTracer>>);
}

}  // namespace
}  // namespace quentra
