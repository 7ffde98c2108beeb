// Tracks as the desktop batch's tracer draws them into the two stereo
// pictures and the chart, and its energy read-outs.
#include "display/track_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "display/phantom_scene.h"
#include "display/projection.h"
#include "display/spectrum_chart.h"
#include "run_state/scene_geometry.h"
#include "tests/support/recording_surface.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "tests/support/sources.h"
#include "transport/interaction_physics.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

struct DrawingRig : test::Rig {
  // The view's constants, the tables and the drawings as Load leaves them.
  DrawingRig() {
    S.View.LeftPicture = &Left;
    S.View.RightPicture = &Right;
    S.View.ChartPicture = &Chart;
    S.View.PacingEnabled = false;
    S.View.EyeOffset = kEyeOffset;
    S.View.ViewDistance = kViewDistance;
    S.View.ViewScaleLeft = S.View.ViewScaleRight = std::sqrt(15 * 15 + kViewDistance * kViewDistance);
    S.SetUp.Tables = test::ShippedTables();
    PrepareBinCoefficients(S.SetUp.Tables);
    DrawSpectrumFrame(S.View);
    DrawPhantomScene(S.View);
    for (auto* p : {&Left, &Right, &Chart}) p->Calls.clear();
  }
  // Every incident energy lands in one bin.
  void SpectrumAtBin(int bin) {
    for (int k = 1; k <= 300; ++k) S.SetUp.SpectrumCdf[k] = k < bin ? 0.0 : 1.0;
    S.SpectrumReady = 1;
  }
  void RunBatch(test::SequenceSource& source, const char* photons = "1") {
    Panel.SetText(TextBox::Text6, photons);
    InteractiveTracer tracer(S.View, S.Counts);
    test::RunBatch(S, source, tracer);
  }
  std::vector<DrawCall> Lines(const RecordingSurface& p) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : p.Calls)
      if (c.Op == DrawCall::LineTo) out.push_back(c);
    return out;
  }
  RecordingSurface Left, Right, Chart;
};

constexpr double kFocusLeftX = -394.50, kFocusRightX = 394.50, kFocusY = -6312.03;

TEST(TrackDrawing, PhotonAbsorbedAtItsFirstPointDrawsOneLinePerPictureFromTheFocus) {
  DrawingRig r;
  r.SpectrumAtBin(100);
  // energy, entry point (5, -5), a flight of ln 2 / mu, r2 = 0: photoelectric.
  test::SequenceSource source{0.5, 0.25, 0.75, 0.5, 0.0};
  r.RunBatch(source);
  EXPECT_EQ(source.remaining(), 0u);
  EXPECT_EQ(r.S.Counts.Counters.Photoelectric, 1);

  for (auto [surface, focusX, picture] :
       {std::tuple{&r.Left, kFocusLeftX, Picture::Left}, std::tuple{&r.Right, kFocusRightX, Picture::Right}}) {
    const auto& calls = surface->Calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].Op, DrawCall::PenWidth);  // the batch draws 2 pixels wide
    EXPECT_EQ(calls[0].Width, 2);
    EXPECT_EQ(calls[1].Op, DrawCall::Point);
    EXPECT_NEAR(calls[1].X2, focusX, 0.01);
    EXPECT_NEAR(calls[1].Y2, kFocusY, 0.01);
    EXPECT_EQ(calls[1].Colour, 12);
    const auto lines = r.Lines(*surface);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].X1, focusX, 0.01);
    EXPECT_EQ(lines[0].Colour, 12);
    // The line ends on the projection of a point below (5, -5, 0) on the flight from the focus.
    const double mu = TissueCoefficients(r.S.SetUp.Tables, 50).Total;
    const double s = std::log(2.0) / mu;
    const double cosT = 80 / std::sqrt(6450.0), sinT = std::sqrt(50.0) / std::sqrt(6450.0);
    const PicturePoint expected =
        ProjectPoint(r.S.View, 5 + s * sinT * std::sqrt(0.5), -5 - s * sinT * std::sqrt(0.5), s * cosT, picture);
    EXPECT_NEAR(lines[0].X2, expected.X, 1e-6);
    EXPECT_NEAR(lines[0].Y2, expected.Y, 1e-6);
  }
  // The chart: the bar of bin 100, then the frame box for a history that ended inside.
  ASSERT_EQ(r.Chart.Calls.size(), 2u);
  EXPECT_EQ(r.Chart.Calls[0].Op, DrawCall::FilledBox);
  EXPECT_EQ(r.Chart.Calls[0].X2, 2500);
  EXPECT_EQ(r.Chart.Calls[1].Op, DrawCall::Box);
  EXPECT_EQ(r.Chart.Calls[1].Y1, 99);
  EXPECT_EQ(r.Panel.GetText(TextBox::Text13), "50.0 keV");
  EXPECT_EQ(r.Panel.GetText(TextBox::Text14), "50.0 keV");
}

TEST(TrackDrawing, EnergyReadOutsWriteTheRunStatesUnit) {
  DrawingRig r;
  r.S.View.Words.EnergyUnit = "u";
  InteractiveTracer(r.S.View, r.S.Counts).ShowIncidentEnergy(7.5);
  EXPECT_EQ(r.Panel.GetText(TextBox::Text13), "7.5 u");
  EXPECT_EQ(r.Panel.GetText(TextBox::Text14), "7.5 u");
}

TEST(TrackDrawing, PrimaryThatCrossesWithoutInteractingEndsOnTheBoxBottom) {
  DrawingRig r;
  r.SpectrumAtBin(200);
  test::SequenceSource source{0.5, 0.25, 0.75, 1e-30, 0.5};  // a free path far beyond the phantom
  r.RunBatch(source);
  EXPECT_EQ(r.S.Counts.Counters.Transmitted, 1);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 1);
  EXPECT_EQ(r.S.Counts.Counters.Photoelectric + r.S.Counts.Counters.Coherent + r.S.Counts.Counters.Incoherent, 0);
  const double cosT = 80 / std::sqrt(6450.0), sinT = std::sqrt(50.0) / std::sqrt(6450.0);
  const double t = 30 / cosT;
  const double xE = 5 + (t * sinT) * std::sqrt(0.5);
  EXPECT_LE(std::fabs(xE), 13.75);
  const double yE = -5 - (t * sinT) * std::sqrt(0.5);
  for (auto [surface, picture] : {std::pair{&r.Left, Picture::Left}, std::pair{&r.Right, Picture::Right}}) {
    const auto lines = r.Lines(*surface);
    ASSERT_EQ(lines.size(), 1u);
    const PicturePoint end = ProjectPoint(r.S.View, xE, yE, 30, picture);
    EXPECT_NEAR(lines[0].X2, end.X, 1e-6);
    EXPECT_NEAR(lines[0].Y2, end.Y, 1e-6);
    EXPECT_EQ(lines[0].Colour, 12);
  }
  // A photon that leaves ends without the chart's box redraw.
  for (const DrawCall& c : r.Chart.Calls) EXPECT_NE(c.Op, DrawCall::Box);
}

TEST(TrackDrawing, LinesTakeTheColourOfTheLatestScattering) {
  DrawingRig r;
  r.SpectrumAtBin(200);
  const Coefficients at100 = TissueCoefficients(r.S.SetUp.Tables, 100);
  const double afterCompton = 83.633392;  // the 90 degree Kahn example below
  const Coefficients atScattered = TissueCoefficients(r.S.SetUp.Tables, afterCompton);
  ASSERT_GT(1.0 - 1e-9, at100.Pc);
  const double coherentR2 = 0.5 * (atScattered.Pe + atScattered.Pc);
  test::SequenceSource source{
      0.5,   0.25,       0.75,       // energy, entry
      0.5,   0.9999,                 // first flight; incoherent
      0.1,   0.5,        0.2,  0.0,  // Kahn attempt accepted at 90 degrees, S test passed
      0.0,                           // azimuth
      0.7,   coherentR2,             // second flight; coherent
      0.001, 0.0,                    // small momentum transfer, Thomson test passed
      0.25,                          // azimuth
      1e-30, 0.5,                    // a flight that leaves
  };
  r.RunBatch(source);
  EXPECT_EQ(source.remaining(), 0u);
  EXPECT_EQ(r.S.Counts.Counters.Incoherent, 1);
  EXPECT_EQ(r.S.Counts.Counters.Coherent, 1);
  EXPECT_EQ(r.S.Counts.Counters.Transmitted, 0);
  for (const auto* surface : {&r.Left, &r.Right}) {
    const auto lines = r.Lines(*surface);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Colour, 12);
    EXPECT_EQ(lines[1].Colour, 14);
    EXPECT_EQ(lines[2].Colour, 10);
    // Each line starts where the last one ended.
    EXPECT_EQ(lines[1].X1, lines[0].X2);
    EXPECT_EQ(lines[2].Y1, lines[1].Y2);
  }
}

}  // namespace
}  // namespace quentra
