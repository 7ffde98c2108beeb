#include "transport/headless_tracer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quentra {
namespace {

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
  tracer.ShowCount(Counter::Incident, 65536);
  tracer.StartTrack();
  EXPECT_TRUE(progress.reports.empty());
  for (const std::int64_t photon : {65535, 65536, 65537, 131072}) {
    tracer.StartPhoton(photon);
    tracer.ShowCount(Counter::Incident, 1);
    tracer.StartTrack();
    tracer.TrackStep(0, 0, 1, 10);
    tracer.ExitLine(PhotonState{}, ScenePoint{});
  }
  EXPECT_EQ(tracks.photons, (std::vector<std::int64_t>{0, 65535, 65535, 65535, 65536, 65536, 65536, 65537, 65537, 65537,
                                                     131072, 131072, 131072}));
  EXPECT_EQ(progress.reports, (std::vector<std::int64_t>{65536, 131072}));
}

}  // namespace
}  // namespace quentra
