/*
 * Drives the tracers by hand, in the order a batch would call them, and checks what reaches their
 * sinks, flags and tallies. Small recording types stand at the receiving end: they append what
 * they are given to a vector, so a single comparison covers content, count and order. The photon
 * number given to StartPhoton governs the numbering of track points, the progress reports and the
 * moment a stop takes effect. The last tests join two tracers into a pair and check the order of
 * forwarding, how an exception cuts it short, and what the pair's type promises about yielding.
 */
#include "transport/headless_tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "transport/tracer_pair.h"

namespace quentra {
namespace {

// Points and exits go into one vector by photon number alone, so the order between the two kinds
// of call is kept while positions and colours are dropped.
struct PointSink : TrackSink {
  void Point(std::int64_t photon, TrackPointKind, double, double, double, int) override { photons.push_back(photon); }
  void Exit(std::int64_t photon, const PhotonState&, const ScenePoint&) override { photons.push_back(photon); }
  std::vector<std::int64_t> photons;
};

struct ProgressLog : ProgressSink {
  void Progress(std::int64_t incident) override { reports.push_back(incident); }
  std::vector<std::int64_t> reports;
};

// Track points and progress follow the photon the tracer is told of, not
// what a read-out shows.
TEST(HeadlessTracer, NumbersPointsAndProgressByTheStartedPhoton) {
  PointSink tracks;
  ProgressLog progress;
  HeadlessTracer tracer(&tracks, &progress);
  // An incident count of 65536 is shown before any photon has started; it must not cause a
  // progress report, although the same number does so as a started photon.
  tracer.ShowCount(Counter::Incident, 65536);
  tracer.StartTrack();
  EXPECT_TRUE(progress.reports.empty());
  // The numbers lie on and beside multiples of 65536, so a report that came one photon early or
  // late would show in the list.
  for (const std::int64_t photon : {65535, 65536, 65537, 131072}) {
    tracer.StartPhoton(photon);
    tracer.ShowCount(Counter::Incident, 1);
    tracer.StartTrack();
    tracer.TrackStep(0, 0, 1, 10);
    tracer.ExitLine(PhotonState{}, ScenePoint{});
  }
  // The leading 0 comes from the StartTrack made before any StartPhoton. After that each photon
  // gives three entries, one each from StartTrack, TrackStep and ExitLine.
  EXPECT_EQ(tracks.photons, (std::vector<std::int64_t>{0, 65535, 65535, 65535, 65536, 65536, 65536, 65537, 65537, 65537,
                                                       131072, 131072, 131072}));
  EXPECT_EQ(progress.reports, (std::vector<std::int64_t>{65536, 131072}));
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
  p.x = p.y = 0;
  p.z = 10;
  // The photon arrives with 60 keV and imparts 0.5 keV below, which leaves 59.5 keV when it goes
  // out.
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
  // The incident energy is complete only after this call, so the tally is read below it.
  tracer.BatchEnd();
  EXPECT_EQ(tally.incident, 2);
  // Photon 1 left after a single incoherent scattering, which puts it in this class; photon 2
  // imparted all its 30 keV and never left.
  EXPECT_EQ(tally.exitFace[ScatterTally::kSingleIncoherent], 1);
  // The incident energies add up to 60 + 30 = 90 keV, held in units of 2^-60 keV. That product
  // needs 67 bits, so 90 is widened to Units before the shift.
  EXPECT_TRUE(tally.incidentEnergy.units == static_cast<EnergySum::Units>(90) << 60);
  // Imparted energy is counted in units of 2^-24 keV: 0.5 + 30 = 30.5 keV gives exactly 511705088
  // units.
  EXPECT_TRUE(tally.impartedUnits == static_cast<ScatterTally::Units>(30.5 * 0x1p24));
}

// Logs each call by name, with what it was given.
struct CallLog {
  std::vector<std::string> log;
  void Add(std::string call) { log.push_back(std::move(call)); }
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
    // The coordinates are logged as their sum, so the step (1, 2, 3) in colour 10 reads "TrackStep
    // 6.000000 10"; to_string writes six decimals for a double.
    Add("TrackStep " + std::to_string(x + y + z) + " " + std::to_string(colour));
  }
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    Add("ExitLine " + std::to_string(p.colour) + " " + std::to_string(outside.z));
  }
  void Interacted(Interaction) { Add("Interacted"); }
  void Imparted(double keV) { Add("Imparted " + std::to_string(keV)); }
  void Leave(const PhotonState&, const ScenePoint&, double depth) { Add("Leave " + std::to_string(depth)); }
  void BatchEnd() { Add("BatchEnd"); }
};

// Every call reaches both tracers, the first before the second.
TEST(TracerPair, ForwardsEachCallToBothInOrder) {
  CallLog first, second;
  // The pair has to work on these two objects and not on copies, because their logs are read
  // directly afterwards.
  TracerPair both(first, second);
  PhotonState photon;
  photon.colour = 12;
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
  EXPECT_EQ(first.log, expected);
  EXPECT_EQ(second.log, expected);

  // A first tracer that throws stops the call before the second hears of it.
  std::atomic<bool> stop{true};
  // The flag is up from the start, so the very first StartPhoton throws.
  StoppableTracer stopped(nullptr, nullptr, nullptr, StopFlags{&stop});
  CallLog after;
  TracerPair stopFirst(stopped, after);
  EXPECT_THROW(stopFirst.StartPhoton(1), BatchStopped);
  EXPECT_TRUE(after.log.empty());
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
